#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;

namespace cxycg {

class CellColourListView;
struct DataComponents;
class DateBox;
class DaysLinesModel;
class GlobalHotKey;
class Prompter;
struct Session;

// "预览采购订单_当天": the pending lines entered or corrected on the day in the date box, with
// their total. The operator ticks lines and drops them from the list (never from the store),
// prints the list as a delivery note, and saves a 16-bit BMP picture of it with the button or
// Alt+S, which works in every window of the program and, on X11, from any program.
class TodaysPurchasesWindow : public QWidget {
    Q_OBJECT

public:
    // The largest width or height of a picture most BMP readers accept.
    static constexpr int pictureSizeLimit = 32767;

    TodaysPurchasesWindow(Session &session, DataComponents &data, Prompter &prompter,
                          QWidget *parent = nullptr);
    ~TodaysPurchasesWindow() override;

    // The picture of the whole list, captions included, drawn off the screen whatever part of
    // it the window shows, every column wide enough for its texts; null while the window is
    // minimised or hidden, and when it would be taller or wider than a BMP reader accepts.
    // *size, when asked for, is the size it has or would have.
    QImage listPicture(QSize *size = nullptr) const;
    // The file the picture goes to: 截图预览.bmp in the configured folder.
    QString pictureFile() const;

    void refill();
    void dropTicked();
    void printList();
    void savePicture();

private:
    int pictureHeight() const;
    // Widens the number column to the list's largest number.
    void fitNumbers();
    // Neither minimised nor hidden.
    bool onScreen() const;

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    DaysLinesModel *m_model;
    CellColourListView *m_list;
    QLabel *m_total;
    DateBox *m_day;
    GlobalHotKey *m_hotKey;
};

} // namespace cxycg
