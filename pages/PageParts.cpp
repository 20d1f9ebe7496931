/*
 * Builds the widgets the pages share, plus two small data helpers. Heading makes an enlarged bold
 * label that both TitleBar and Column use. Column ties the heading to its content for assistive
 * tools. HasRows guards access to a source's table, and SqlId turns an id into checked digits for
 * SQL text.
 */
#include "pages/PageParts.h"

#include "platform/bind/BindSource.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/ListView.h"
#include "util/ZQError.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace PageParts {

QLabel* Heading(const QString& AText)
{
    auto* label = new QLabel(AText);
    QFont font = label->font();
    // The font grows by two points over the label's own, so for example 9 pt becomes 11 pt.
    font.setPointSize(font.pointSize() + 2);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QWidget* TitleBar(const QString& ATitle, QWidget* AControl)
{
    auto* bar = new QFrame;
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setFixedHeight(41);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(Heading(ATitle));
    // The stretch between title and control pushes the control to the right end of the bar.
    layout->addStretch();
    layout->addWidget(AControl);
    return bar;
}

QWidget* Column(const QString& AHeading, QWidget* AContent)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // A TListView takes the heading text as its own name; any other content becomes the label's
    // buddy.
    QLabel* heading = Heading(AHeading);
    // The heading names what it stands over, for a screen reader.
    if (auto* list = qobject_cast<TListView*>(AContent))
        list->SetName(AHeading);
    else
        heading->setBuddy(AContent);
    layout->addWidget(heading);
    layout->addWidget(AContent, 1);
    // Takes the room of hidden content, so that the heading stays at the top.
    layout->addStretch(0);
    return column;
}

bool HasRows(const TBindSource* ASource)
{
    const TDataTable* table = ASource->DataSet();
    return table && table->Active() && !table->IsEmpty();
}

QString SqlId(const QString& AId)
{
    bool numeric = false;
    const qlonglong id = AId.toLongLong(&numeric);
    // Text that is not a whole number, including an empty text, throws, and so does a negative
    // number. The result is rebuilt from the number, so for example "007" gives "7".
    if (!numeric || id < 0)
        throw EZQError(QStringLiteral("\"%1\" ist keine gültige Nummer.").arg(AId));
    return QString::number(id);
}

} // namespace PageParts
