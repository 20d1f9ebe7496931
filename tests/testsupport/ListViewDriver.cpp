#include "tests/testsupport/ListViewDriver.h"

#include "platform/widgets/ListView.h"

#include <QListView>
#include <QTest>

namespace {

QModelIndex shownItem(TListView* AList, const QString& AText)
{
    QAbstractItemModel* model = AList->View()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == AText)
            return model->index(row, 0);
    }
    qFatal("no item %s", qPrintable(AText));
}

} // namespace

namespace ListViewDriver {

QStringList ShownTexts(const TListView* AList)
{
    QStringList texts;
    QAbstractItemModel* model = AList->View()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

QString CurrentText(const TListView* AList)
{
    return AList->View()->currentIndex().data().toString();
}

void ClickItem(TListView* AList, const QString& AText)
{
    const QModelIndex item = shownItem(AList, AText);
    AList->View()->scrollTo(item);
    QTest::mouseClick(AList->View()->viewport(), Qt::LeftButton, {},
                      AList->View()->visualRect(item).center());
}

void ClickItemButton(TListView* AList, const QString& AText)
{
    const QModelIndex item = shownItem(AList, AText);
    AList->View()->scrollTo(item);
    const QRect button = AList->ItemButtonRect(AList->View()->visualRect(item));
    QTest::mouseClick(AList->View()->viewport(), Qt::LeftButton, {}, button.center());
}

} // namespace ListViewDriver
