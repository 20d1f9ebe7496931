#include "util/LogFile.h"

#include "util/InertText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>

namespace {

constexpr int KeptOlderFiles = 2;

struct TLogState
{
    QMutex mutex;
    QFile file;
    QtMessageHandler previous = nullptr;
    QLoggingCategory::CategoryFilter previousFilter = nullptr;
};

// Made once and never destroyed: messages may still come while the program's statics are torn down.
TLogState& State()
{
    static TLogState* state = new TLogState;
    return *state;
}

QString OlderPath(int ANumber)
{
    return LogFile::Path() + QLatin1Char('.') + QString::number(ANumber);
}

void Rotate(QFile& AFile)
{
    AFile.close();
    QFile::remove(OlderPath(KeptOlderFiles));
    for (int number = KeptOlderFiles - 1; number >= 1; --number)
        QFile::rename(OlderPath(number), OlderPath(number + 1));
    QFile::rename(LogFile::Path(), OlderPath(1));
    AFile.open(QIODevice::WriteOnly | QIODevice::Append);
}

char LevelLetter(QtMsgType AType)
{
    switch (AType) {
    case QtDebugMsg:
        return 'D';
    case QtInfoMsg:
        return 'I';
    case QtWarningMsg:
        return 'W';
    case QtCriticalMsg:
        return 'E';
    case QtFatalMsg:
        return 'F';
    }
    return '?';
}

bool IsProgramCategory(const char* ACategory)
{
    return ACategory && qstrncmp(ACategory, "zq.", 3) == 0;
}

// A filter, not rules: the rules another part sets later replace the whole set, a filter stays.
void EnableProgramCategories(QLoggingCategory* ACategory)
{
    if (State().previousFilter)
        State().previousFilter(ACategory);
    if (IsProgramCategory(ACategory->categoryName())) {
        ACategory->setEnabled(QtDebugMsg, true);
        ACategory->setEnabled(QtInfoMsg, true);
    }
}

void WriteMessage(QtMsgType AType, const QMessageLogContext& AContext, const QString& AOutsideMessage)
{
    // A message may quote what a server or a file said: one record a line, no command for a terminal.
    const QString message = InertText(AOutsideMessage);
    TLogState& state = State();
    const QLatin1StringView category(AContext.category ? AContext.category : "default");
    // Qt's own debug and information chatter stays out; the program's categories are enabled or not as
    // the start chose.
    if ((AType != QtDebugMsg && AType != QtInfoMsg) || IsProgramCategory(AContext.category)) {
        const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                                LevelLetter(AType) + ' ' + QByteArray(category.data(), category.size()) +
                                ": " + message.toUtf8() + '\n';
        const QMutexLocker lock(&state.mutex);
        if (state.file.isOpen()) {
            state.file.write(line);
            state.file.flush();
            if (state.file.size() > LogFile::MaxBytes)
                Rotate(state.file);
        }
    }
    if (state.previous)
        state.previous(AType, AContext, message);
}

QStringList LinesOf(const QString& APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

namespace LogFile {

QString Path()
{
    QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(stateHome))
        stateHome = QDir::homePath() + QLatin1String("/.local/state");
    return stateHome + QLatin1String("/ZQConnect/zqconnect.log");
}

void Start(bool AVerbose)
{
    TLogState& state = State();
    if (AVerbose && !state.previousFilter)
        state.previousFilter = QLoggingCategory::installFilter(&EnableProgramCategories);
    {
        const QMutexLocker lock(&state.mutex);
        if (state.file.isOpen())
            return;
        QDir().mkpath(QFileInfo(Path()).path());
        state.file.setFileName(Path());
        // The log names servers and users: the owner's alone.
        if (!state.file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        state.file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    state.previous = qInstallMessageHandler(&WriteMessage);
}

QStringList LastLines(int ACount)
{
    QStringList lines;
    {
        const QMutexLocker lock(&State().mutex);
        lines = LinesOf(Path());
        if (lines.size() < ACount)
            lines = LinesOf(OlderPath(1)) + lines;
    }
    return lines.mid(std::max<qsizetype>(0, lines.size() - ACount));
}

} // namespace LogFile
