#pragma once

#include "config/MyProxyConf.h"
#include "pages/Frame.h"
#include "platform/bind/ListControl.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TBindSource;
class TListView;

// The page "Downloads": the files the organisation may download, with their versions and change
// histories; the user collects files and versions in the selection list and downloads them into a folder.
class TFDownloads : public TFrame
{
    Q_OBJECT

public:
    // Downloads go through the proxy of AProxy.
    TFDownloads(TFServCon& AServCon, const TMyProxyConf& AProxy, QWidget* AParent);

    // Loads the files and their versions, and makes the first file current.
    void FrameShow() override;
    QList<TTableLoad> ShowLoads() const override;
    // Adds the download AURL to the selection list under its last element, unless an item of that text is
    // there already.
    void ADD_ULRItem(const QString& AURL);
    // The selection list: the file names and their addresses.
    const QList<TListItem>& Selection() const { return FSelection; }

    // The history memo's heading line of a version's release date: the short date, and the time unless
    // it is midnight.
    static QString ReleaseDateText(const QDateTime& ADate);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QWidget* CreateBottomBar();
    void FilenameAfterScroll();
    void AddFileClick(int AIndex);
    void AddVersionClick(int AIndex);
    void RemoveSelectedItem();
    void ShowSelection();
    // Asks for the download folder; false when the user chose none.
    bool ChooseFolder();
    void BT_DownloadClick();

    TMyProxyConf FProxy;
    TBindSource* Filename;
    TBindSource* Filenameversion;
    TListView* LV_Filename;
    TListView* LV_Version;
    QPlainTextEdit* ME_History;
    TListView* Downliste;
    QLineEdit* E_PathDownload = nullptr;
    QPushButton* BT_Download = nullptr;
    QList<TListItem> FSelection;
};
