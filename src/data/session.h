#pragma once

#include <QString>

namespace cxycg {

// The texts the printed documents use, read from the settings file after the login and again
// when the system defaults window closes.
// The delivery-note header in force: the texts of the print header row last found under the
// configured name. A print that finds no row keeps them.
struct DeliveryHeader {
    QString receivingUnit;  // 收货单位
    QString deliveringUnit; // 送货单位
    QString contact;        // 联系人
    QString telephone;      // 电话
};

struct PrintTexts {
    QString invoiceHeader;
    QString statementHeader;
    QString debtKeywords[3];
    double taxRate = 0;   // H rate, such as 0.03
    double taxFactor = 0; // Q factor, such as 1.03
    QString taxRateText;
    DeliveryHeader deliveryHeader;
};

// The state several windows share for the life of the process. One plain object, created by the
// program at start-up and handed to each window in its constructor; no window reaches for a
// global.
struct Session {
    QString runDirectory;
    QString machineKey;
    // The account of the operator who logged in; "admin" is the administrator.
    QString account;
    PrintTexts printTexts;
    // Raised by every press of the stock-in button since the program started; written to the
    // settings file after each stored line so the cash-flow window notices new purchases.
    qint64 changeCounter = 0;

    bool isAdministrator() const { return account == QLatin1String("admin"); }
};

} // namespace cxycg
