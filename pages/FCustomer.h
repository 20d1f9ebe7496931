#pragma once

#include "pages/Frame.h"

class TBindSource;
class TListView;
class TNavigator;

// The page "Kunden": the organisation's customers in a list with a search box, and a form for the current
// one. Users below "STANDARD" see only the customers assigned to them and cannot insert, delete or
// refresh.
class TFCustomer : public TFrame
{
    Q_OBJECT

public:
    TFCustomer(TFServCon& AServCon, QWidget* AParent);

    // Loads the software systems, the customer types and the customers, and makes the first customer
    // current.
    void FrameShow() override;
    QList<TTableLoad> ShowLoads() const override;

private:
    QWidget* CreateForm();

    TBindSource* Customer;
    TBindSource* Customertype;
    TBindSource* Softwaresystem;
    TListView* LV_Customer;
    TNavigator* NavCustomer;
};
