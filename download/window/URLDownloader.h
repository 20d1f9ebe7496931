#pragma once

#include "download/DownFile.h"

#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TDownloadRun;
class TMyProxyConf;

// The download window "ZQ Updater": a small frameless window in the lower right corner of the primary
// screen that shows the progress of a run (page P1_Down) and, when a transfer failed, the run's log
// (page P2_Finish). The transfers themselves are TDownloadRun's.
class TFURLDownloader : public QWidget
{
    Q_OBJECT

public:
    // Downloads go through the proxy of AProxy (none when its host is empty).
    explicit TFURLDownloader(const TMyProxyConf& AProxy, QWidget* AParent = nullptr);
    ~TFURLDownloader() override;

    // The entries of the next list run, in order; emptied when a run ends normally.
    QList<TDownFile> Downloadlist;

    // Transfers every entry of Downloadlist into ADownloadpath; see TDownloadRun::ListRun.
    void DownloadDownloadlist(const QString& ADownloadpath, bool AAsUpdateVersion);
    // Transfers one file to the full path AZielName.
    void DownloadOneFile(const QString& AURL, const QString& AZielName);
    // The text of the download list "Down.json"; empty on any failure.
    QString GetUpdateJSONFile();
    // Whether the download list can be fetched and looks like one.
    bool hasConnection();

    int CountFiles() const;
    // An embedded window is never shown by a run.
    bool Embedded() const { return FEmbedded; }
    void SetEmbedded(bool AValue) { FEmbedded = AValue; }
    // The error list as a text; empty when nothing failed since the last run began.
    QString ErrorString();
    // When set, a run that ends on P2_Finish returns only when the user has closed the window, so that the
    // log and "open folder" can be used; when not (the default), it returns at once.
    void SetWaitOnFinish(bool AValue) { FWaitOnFinish = AValue; }
    // For runs nobody asked for (the update check at start): no message box, the failures stay in the
    // error list, and a transfer gives up after AStallMilliseconds without a byte.
    void SetUnattended(int AStallMilliseconds);

    TDownloadRun& Run() { return *FRun; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void MakeProgressPage();
    void MakeFinishPage();
    void FormCreate();
    void ResetDisplay();
    void ShowProgress(qint64 AFileDone, qint64 AFileSize, qint64 ARunDone, qint64 ARunSize);
    // Ends a run: P2_Finish when something failed, else the window closes.
    void Finish();
    void BT_OpenFolderClick();
    void BT_CloseFormClick();

    TDownloadRun* FRun;
    bool FEmbedded = false;
    bool FWaitOnFinish = false;
    bool FUnattended = false;
    QString FErrorString;
    // Ends the wait on P2_Finish when the window closes.
    std::function<void()> FClosed;

    QStackedWidget* Pages = nullptr;
    QWidget* P1_Down = nullptr;
    QWidget* P2_Finish = nullptr;
    QLabel* lblHeaderText = nullptr;
    QLabel* LabelFilename = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QProgressBar* ProgressBarALL = nullptr;
    QPushButton* BT_OpenFolder = nullptr;
    QPushButton* BT_Close = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* ME_Error = nullptr;
};
