#include "download/window/URLDownloader.h"

#include "download/DownList.h"
#include "download/DownloadRun.h"
#include "download/DownloadServer.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/Named.h"
#include "util/HandlerGuard.h"
#include "util/SystemTools.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int WindowWidth = 380;
constexpr int WindowHeight = 120;
constexpr int ErrorListHeight = 50;
// The bars count in steps of this many parts of the whole: bytes beyond 2 GiB do not fit an int.
constexpr int BarSteps = 10000;

int barValue(qint64 ADone, qint64 ATotal)
{
    if (ATotal <= 0)
        return BarSteps; // nothing announced: complete at once
    return int(std::clamp<qint64>(ADone, 0, ATotal) * BarSteps / ATotal);
}

} // namespace

TFURLDownloader::TFURLDownloader(const TMyProxyConf& AProxy, QWidget* AParent)
    : QWidget(AParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FRun(new TDownloadRun(AProxy, this))
{
    setObjectName(QStringLiteral("FURLDownloader"));
    setWindowTitle(QStringLiteral("ZQ Updater"));
    setFixedSize(WindowWidth, WindowHeight);

    MakeProgressPage();
    MakeFinishPage();
    Pages = Named(new QStackedWidget, "PageControl");
    Pages->addWidget(P1_Down);
    Pages->addWidget(P2_Finish);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Pages);

    connect(BT_OpenFolder, &QPushButton::clicked, this,
            HandlerGuard::Guarded(this, &TFURLDownloader::BT_OpenFolderClick));
    connect(BT_Close, &QPushButton::clicked, this,
            HandlerGuard::Guarded(this, &TFURLDownloader::BT_CloseFormClick));
    FRun->OnLog = [this](const QString& ALine) {
        Memo1->appendPlainText(ALine);
    };
    FRun->OnError = [this](const QString& AText) {
        ME_Error->appendPlainText(AText);
    };
    FRun->OnFileStarted = [this](const QString& AText) {
        LabelFilename->setText(AText);
        // The bar names the file it shows, for a screen reader.
        ProgressBar->setAccessibleName(QStringLiteral("Fortschritt: ") + AText);
    };
    FRun->OnProgress = [this](qint64 AFileDone, qint64 AFileSize, qint64 ARunDone, qint64 ARunSize) {
        ShowProgress(AFileDone, AFileSize, ARunDone, ARunSize);
    };
    FRun->OnProbeFailed = [this](const QString& AText) {
        if (!FUnattended)
            QMessageBox::critical(this, windowTitle(), AText);
    };
    FormCreate();
}

TFURLDownloader::~TFURLDownloader() = default;

void TFURLDownloader::MakeProgressPage()
{
    P1_Down = Named(new QWidget, "P1_Down");
    lblHeaderText =
        Named(new QLabel(QStringLiteral("Wichtige Updates werden heruntergeladen")), "lblHeaderText");
    LabelFilename = Named(new QLabel, "LabelFilename");
    LabelFilename->setWordWrap(false);
    ProgressBar = Named(new QProgressBar, "ProgressBar");
    ProgressBarALL = Named(new QProgressBar, "ProgressBarALL");
    for (QProgressBar* bar : {ProgressBar, ProgressBarALL}) {
        bar->setRange(0, BarSteps);
        bar->setTextVisible(false);
    }
    ProgressBar->setAccessibleName(QStringLiteral("Fortschritt der Datei"));
    ProgressBarALL->setAccessibleName(QStringLiteral("Fortschritt aller Dateien"));
    auto* down = new QVBoxLayout(P1_Down);
    down->addWidget(lblHeaderText);
    down->addWidget(LabelFilename);
    down->addWidget(ProgressBar);
    down->addWidget(ProgressBarALL);
}

void TFURLDownloader::MakeFinishPage()
{
    P2_Finish = Named(new QWidget, "P2_Finish");
    BT_OpenFolder =
        Named(new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QString()), "BT_OpenFolder");
    SayWhatItDoes(BT_OpenFolder, QStringLiteral("Ordner öffnen"));
    BT_Close =
        Named(new QPushButton(style()->standardIcon(QStyle::SP_TitleBarCloseButton), QString()), "BT_Close");
    SayWhatItDoes(BT_Close, QStringLiteral("Schließen"));
    Memo1 = Named(new QPlainTextEdit, "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setAccessibleName(QStringLiteral("Verlauf"));
    ME_Error = Named(new QPlainTextEdit, "ME_Error");
    ME_Error->setReadOnly(true);
    ME_Error->setAccessibleName(QStringLiteral("Fehler"));
    ME_Error->setFixedHeight(ErrorListHeight);
    ME_Error->hide(); // shown when a run ended with errors
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BT_OpenFolder);
    buttons->addStretch();
    buttons->addWidget(BT_Close);
    auto* finish = new QVBoxLayout(P2_Finish);
    finish->setContentsMargins(2, 2, 2, 2);
    finish->addLayout(buttons);
    finish->addWidget(Memo1, 1);
    finish->addWidget(ME_Error);
}

void TFURLDownloader::FormCreate()
{
    FEmbedded = false;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + area.width() - WindowWidth, area.y() + area.height() - WindowHeight);
    }
}

void TFURLDownloader::SetUnattended(int AStallMilliseconds)
{
    FUnattended = true;
    FRun->SetTimeout(AStallMilliseconds);
}

void TFURLDownloader::ResetDisplay()
{
    Memo1->clear();
    ME_Error->clear();
    ME_Error->hide();
    Pages->setCurrentWidget(P1_Down);
    ProgressBar->setValue(0);
    ProgressBarALL->setValue(0);
    LabelFilename->clear();
}

void TFURLDownloader::ShowProgress(qint64 AFileDone, qint64 AFileSize, qint64 ARunDone, qint64 ARunSize)
{
    ProgressBar->setValue(barValue(AFileDone, AFileSize));
    ProgressBarALL->setValue(barValue(ARunDone, ARunSize));
}

int TFURLDownloader::CountFiles() const
{
    return FRun->CountFiles();
}

QString TFURLDownloader::ErrorString()
{
    FErrorString = ME_Error->toPlainText();
    return FErrorString;
}

void TFURLDownloader::DownloadDownloadlist(const QString& ADownloadpath, bool AAsUpdateVersion)
{
    if (!FEmbedded)
        show();
    ResetDisplay();
    FRun->ListRun(Downloadlist, ADownloadpath, AAsUpdateVersion);
    Finish();
}

void TFURLDownloader::DownloadOneFile(const QString& AURL, const QString& AZielName)
{
    if (!FEmbedded)
        show();
    ResetDisplay();
    FRun->OneFile(AURL, AZielName);
    Downloadlist.clear();
    Finish();
}

void TFURLDownloader::Finish()
{
    if (ErrorString().isEmpty()) {
        close();
        return;
    }
    // Each failed file and why, beside the log.
    ME_Error->show();
    Pages->setCurrentWidget(P2_Finish);
    if (!FWaitOnFinish || !isVisible())
        return;
    // The window waits for the user: it comes forward with the keyboard on its close button.
    activateWindow();
    BT_Close->setFocus(Qt::OtherFocusReason);
    QEventLoop closed;
    FClosed = [&closed] {
        closed.quit();
    };
    closed.exec();
    FClosed = nullptr;
}

void TFURLDownloader::closeEvent(QCloseEvent* AEvent)
{
    QWidget::closeEvent(AEvent);
    HandlerGuard::Run([this] {
        if (FClosed)
            FClosed();
    });
}

QString TFURLDownloader::GetUpdateJSONFile()
{
    return FRun->GetText(DownloadServer::DownListURL());
}

bool TFURLDownloader::hasConnection()
{
    return FRun->GetText(DownloadServer::DownListURL()).contains(QLatin1String(DownListMarker));
}

void TFURLDownloader::BT_OpenFolderClick()
{
    SystemTools::ProcessStart(FRun->DownPath(), QString());
}

void TFURLDownloader::BT_CloseFormClick()
{
    close();
}
