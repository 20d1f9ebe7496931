#pragma once

#include <QList>
#include <QWidget>

class TBindSource;
class TFServCon;
struct TTableLoad;

// A work-area page. Its data sources are named after the tables they show; the main window binds them to
// the data module's tables while the page is shown and calls FrameShow, which loads what the page needs.
class TFrame : public QWidget
{
    Q_OBJECT

public:
    TFrame(TFServCon& AServCon, QWidget* AParent);

    virtual void FrameShow() = 0;
    // The tables FrameShow loads together, as it would load them now; the main window asks for them before
    // it shows the page, so that the showing overlaps their round trip. None by default.
    virtual QList<TTableLoad> ShowLoads() const;
    // Posts the row being edited in any of the page's tables, with what the focused control holds; raises
    // the post's error, and the edit stays pending.
    void PostPendingEdits();
    // Posts what the page is editing before the user leaves it. When that fails, the user is asked whether
    // to keep editing (false: he stays where he is) or to discard the change (the rows as loaded come back;
    // true).
    bool MayLeave();

    // The frame's data sources, in the order they were made.
    QList<TBindSource*> DataSources() const;
    // Binds each data source to the data module's table of its name. A source without a table is a fault
    // of the program, not of the data: it throws EZQError naming the page and the source, so that it is
    // seen at once instead of a page that stays empty.
    void BindDataSources();
    // After FrameShow: every control bound to a loaded table names one of its columns. One that does not is
    // a fault of the program too, and throws EZQError naming the page, the control and the column.
    void CheckBoundFields() const;

signals:
    // The user asked to refresh a page whose data could not be loaded: the window loads it again.
    void ReloadWanted();

protected:
    TBindSource* AddDataSource(const QString& AName);

    TFServCon& FServCon;
};
