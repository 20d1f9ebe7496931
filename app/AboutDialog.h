#pragma once

#include <QDialog>
#include <QList>
#include <QString>

// One line of what support needs to know about this copy of the program.
struct TAboutFact
{
    QString name;
    QString value;
};

// The version, the build (Qt, build type, the update key and server authority it embeds, by
// fingerprint), AServer ("host:port") and the download server, AUser and AOrganisation (empty before the
// login) and the log's path.
QList<TAboutFact> AboutFacts(const QString& AServer, const QString& AUser, const QString& AOrganisation);

// AFacts and the log's last lines, as "Diagnose kopieren" puts them on the clipboard.
QString DiagnosticsText(const QList<TAboutFact>& AFacts);

// "Über ZQConnect": the facts, and "Diagnose kopieren" for a support request.
class TAboutDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int LogLinesCopied = 200;

    TAboutDialog(const QList<TAboutFact>& AFacts, QWidget* AParent);

    void CopyDiagnostics();

private:
    QList<TAboutFact> FFacts;
};
