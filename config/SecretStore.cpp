/*
 * Turns QtKeychain's asynchronous read, write and delete jobs into blocking calls. Each public
 * function builds a job for the service and key and hands it to RunJob. RunJob runs a local event
 * loop until the job's finished signal arrives or the wait times out. OutcomeOf then maps the
 * captured end state to a TOutcome.
 */
#include "config/SecretStore.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace SecretStore {

namespace {

// Long enough for the user to type the keyring's password when it asks to be unlocked.
constexpr int KeyringWaitMilliseconds = 60000;

struct TJobEnd
{
    bool ended = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString secret;
};

// Runs AJob and waits for its end; a job that outlives the wait is left to finish on its own.
TJobEnd RunJob(QKeychain::Job* AJob)
{
    auto end = std::make_shared<TJobEnd>();
    QEventLoop wait;
    // The job deletes itself once it finishes, so a job abandoned after a timeout needs no caller
    // to delete it.
    AJob->setAutoDelete(true);
    QObject::connect(AJob, &QKeychain::Job::finished, &wait, [end, &wait](QKeychain::Job* AFinished) {
        end->ended = true;
        end->error = AFinished->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(AFinished))
            end->secret = read->textData();
        wait.quit();
    });
    QTimer::singleShot(KeyringWaitMilliseconds, &wait, &QEventLoop::quit);
    AJob->start();
    // A job may already have finished inside start(). The loop is entered only when it has not,
    // because a quit issued before exec would be lost.
    if (!end->ended)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    return *end;
}

TOutcome OutcomeOf(const TJobEnd& AEnd)
{
    // A timeout leaves ended false and counts as Unavailable, the same as a keyring error.
    if (!AEnd.ended)
        return TOutcome::Unavailable;
    switch (AEnd.error) {
    case QKeychain::NoError:
        return TOutcome::Done;
    case QKeychain::EntryNotFound:
        return TOutcome::NotFound;
    default:
        return TOutcome::Unavailable;
    }
}

} // namespace

TReadResult Read(const QString& AKey)
{
    auto* job = new QKeychain::ReadPasswordJob(QLatin1String(Service));
    job->setKey(AKey);
    const TJobEnd end = RunJob(job);
    const TOutcome outcome = OutcomeOf(end);
    // The secret is passed on only for Done, so a failed read never yields text.
    return {outcome, outcome == TOutcome::Done ? end.secret : QString()};
}

TOutcome Write(const QString& AKey, const QString& ASecret)
{
    auto* job = new QKeychain::WritePasswordJob(QLatin1String(Service));
    job->setKey(AKey);
    job->setTextData(ASecret);
    return OutcomeOf(RunJob(job));
}

TOutcome Remove(const QString& AKey)
{
    auto* job = new QKeychain::DeletePasswordJob(QLatin1String(Service));
    job->setKey(AKey);
    const TOutcome outcome = OutcomeOf(RunJob(job));
    // Deleting an entry that does not exist already leaves the wanted state, so that case is
    // reported as Done.
    return outcome == TOutcome::NotFound ? TOutcome::Done : outcome;
}

} // namespace SecretStore
