#pragma once

#include <QList>
#include <QWidget>

class TBindSource;
class TFServCon;

// A work-area page. Its data sources are named after the tables they show; the main window binds them to
// the data module's tables while the page is shown and calls FrameShow, which loads what the page needs.
class TFrame : public QWidget
{
    Q_OBJECT

public:
    TFrame(TFServCon& AServCon, QWidget* AParent);

    virtual void FrameShow() = 0;
    // Posts the row being edited in any of the page's tables, with what the focused control holds; raises
    // the post's error, and the edit stays pending.
    void PostPendingEdits();

    // The frame's data sources, in the order they were made.
    QList<TBindSource*> DataSources() const;

protected:
    TBindSource* AddDataSource(const QString& AName);

    TFServCon& FServCon;
};
