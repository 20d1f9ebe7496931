/*
 * Gathers facts about the running program and its session as name/value pairs. It shows them in a
 * dialog as selectable text, and turns them, with the log's last lines, into a plain-text report
 * on the clipboard. AboutFacts builds the list once and the dialog keeps a copy of it.
 * DiagnosticsText reads the log only when the copy button is clicked, so the report holds the log
 * as it stands at that moment.
 */
#include "app/AboutDialog.h"

#include "download/DownloadServer.h"
#include "platform/widgets/Named.h"
#include "settings/ServerSettings.h"
#include "update/ProgramSignature.h"
#include "util/HandlerGuard.h"
#include "util/LogFile.h"
#include "util/StandardOptions.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSslCertificate>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// As minisign names a key: its id as one 64-bit number, in hexadecimal.
QString UpdateKeyFingerprint()
{
    const std::optional<Minisign::TPublicKey> key = ProgramSignature::BuildKey();
    if (!key)
        return QStringLiteral("keiner (installiert keine Updates)");
    // keyId holds the id's bytes lowest first, so reversing them makes the hex read as the number:
    // bytes 01 02 03 04 05 06 07 08 give "0807060504030201".
    QByteArray id = key->keyId;
    std::reverse(id.begin(), id.end());
    return QStringLiteral("minisign ") + QString::fromLatin1(id.toHex().toUpper());
}

QString ServerCaFingerprint()
{
    // Only the first certificate of the embedded PEM is fingerprinted; a PEM that yields no
    // certificate is shown as relying on the system's authorities.
    const QList<QSslCertificate> authorities = QSslCertificate::fromData(ZQServerSettings::CaPem);
    if (authorities.isEmpty())
        return QStringLiteral("keine eigene (die des Systems)");
    // toHex(':') separates the bytes, giving an upper-case "AB:CD:..." string.
    return QStringLiteral("SHA-256 ") +
           QString::fromLatin1(authorities.first().digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

} // namespace

QList<TAboutFact> AboutFacts(const QString& AServer, const QString& AUser, const QString& AOrganisation)
{
    const QString notLoggedIn = QStringLiteral("nicht angemeldet");
    // The order here is the order of the dialog's rows and of the report's lines.
    return {
        {QStringLiteral("Version"), StandardOptions::Version()},
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion())},
        {QStringLiteral("Build"), QLatin1String(ZQServerSettings::BuildType)},
        {QStringLiteral("Update-Schlüssel"), UpdateKeyFingerprint()},
        {QStringLiteral("Server-Zertifizierungsstelle"), ServerCaFingerprint()},
        {QStringLiteral("Server"), AServer},
        // Without the credentials the address carries.
        {QStringLiteral("Download-Server"),
         QUrl(DownloadServer::Address()).adjusted(QUrl::RemoveUserInfo).toString()},
        {QStringLiteral("Benutzer"), AUser.isEmpty() ? notLoggedIn : AUser},
        {QStringLiteral("Organisation"), AOrganisation.isEmpty() ? notLoggedIn : AOrganisation},
        {QStringLiteral("Protokoll"), LogFile::Path()},
    };
}

QString DiagnosticsText(const QList<TAboutFact>& AFacts)
{
    QString text = QStringLiteral("ZQConnect – Diagnose\n");
    for (const TAboutFact& fact : AFacts)
        text += fact.name + QStringLiteral(": ") + fact.value + QLatin1Char('\n');
    text += QStringLiteral("\nProtokoll (letzte %1 Zeilen):\n").arg(TAboutDialog::LogLinesCopied);
    // Read at each call, so each copy carries the lines written up to the click.
    for (const QString& line : LogFile::LastLines(TAboutDialog::LogLinesCopied))
        text += line + QLatin1Char('\n');
    return text;
}

// FFacts keeps its own list, so CopyDiagnostics can rebuild the report at any later click.
TAboutDialog::TAboutDialog(const QList<TAboutFact>& AFacts, QWidget* AParent)
    : QDialog(AParent), FFacts(AFacts)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("Über ZQConnect"));
    auto* facts = new QFormLayout;
    for (const TAboutFact& fact : AFacts) {
        auto* value = new QLabel(fact.value);
        // Each value can be selected and copied on its own, and a screen reader announces it under
        // its fact's name.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setAccessibleName(fact.name);
        facts->addRow(fact.name + QLatin1Char(':'), value);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    auto* copy = Named(buttons->addButton(QStringLiteral("Diagnose kopieren"), QDialogButtonBox::ActionRole),
                       "BT_CopyDiagnostics");
    connect(copy, &QPushButton::clicked, this, HandlerGuard::Guarded(this, &TAboutDialog::CopyDiagnostics));
    // The Close button reports as rejected, which ends exec with Rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Parented to the dialog, the layout hands every widget in it to the dialog, which deletes
    // them with itself.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(facts);
    layout->addWidget(buttons);
}

void TAboutDialog::CopyDiagnostics()
{
    QGuiApplication::clipboard()->setText(DiagnosticsText(FFacts));
}
