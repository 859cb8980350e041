/*
 * Tests the help window and the two shell actions that open windows. Each window is built with a
 * ScriptedPrompter, whose balloon and message texts the tests read back. Where a click is tested,
 * the help window gets a lambda in place of the browser, so nothing outside the test starts. The
 * last test goes through MainWindow and wireShellWindows to reach the help window and the preview
 * of today's purchases.
 */
#include "app/main_window.h"
#include "app/shell_wiring.h"
#include "data/settings_catalogue.h"
#include "help/help_window.h"
#include "run_directory_fixture.h"
#include "today/todays_purchases_window.h"
#include "widgets/scripted_prompter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

class HelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    void showsItsTexts();
    void opensOnlyWebAddresses_data();
    void opensOnlyWebAddresses();
    void tutorialIsCopiedAndOpened();
    void browserFailureIsSaid();
    void mainWindowOpensBoth();
};

void HelpWindowTest::showsItsTexts()
{
    ScriptedPrompter prompter;
    HelpWindow help({u"https://example.org/教程"_s, u"技术支持：0551-0000000"_s}, prompter, {});
    QCOMPARE(help.windowTitle(), u"帮助"_s);
    // The window has a fixed size, so an exact compare is used rather than a minimum.
    QCOMPARE(help.size(), QSize(380, 250));
    QVERIFY(help.isModal());
    QCOMPARE(child<QLabel>(&help, u"标签_标题"_s)->text(), u"澄溪苑五金专用采购系统"_s);
    QVERIFY(
        child<QLabel>(&help, u"标签_说明"_s)->text().startsWith(u"软件说明：\n  1,支持多个工地"_s));
    auto *tutorial = child<QPushButton>(&help, u"按钮_教程"_s);
    QCOMPARE(tutorial->text(), u"视频教程:https://example.org/教程"_s);
    QCOMPARE(child<QLabel>(&help, u"标签_联系方式"_s)->text(), u"技术支持：0551-0000000"_s);
    help.show();
    // The button's width is only compared after the window is exposed, once the layout has given
    // it its size.
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // As wide as the window.
    QCOMPARE(tutorial->width(), help.width());
}

void HelpWindowTest::opensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("https") << u"https://example.org/v"_s << true;
    // A padded address must still count as a web address.
    QTest::newRow("http, blanks around") << u" http://example.org "_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("no scheme") << u"example.org/v"_s << false;
    QTest::newRow("script") << u"javascript:alert(1)"_s << false;
    // A scheme alone, with no host, is refused.
    QTest::newRow("no host") << u"https://"_s << false;
}

// Only an http or https address can be opened; anything else disables the button.
void HelpWindowTest::opensOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, enabled);
    ScriptedPrompter prompter;
    QList<QUrl> opened;
    // The opener records each URL and reports success, so the size of opened tells whether a click
    // got through.
    HelpWindow help({address, {}}, prompter, [&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    auto *tutorial = child<QPushButton>(&help, u"按钮_教程"_s);
    QCOMPARE(tutorial->isEnabled(), enabled);
    // Clicking a disabled button emits nothing, so opened stays empty for the refused rows.
    tutorial->click();
    QCOMPARE(opened.size(), enabled ? 1 : 0);
}

void HelpWindowTest::tutorialIsCopiedAndOpened()
{
    ScriptedPrompter prompter;
    QList<QUrl> opened;
    // The "&" checks that the caption escapes shortcut marks, and the "?" that the query survives.
    const QString address = u"https://example.org/v?id=7&t=2"_s;
    HelpWindow help({address, {}}, prompter, [&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // The caption shows the address's "&" as it stands, not as the mark of a shortcut letter.
    const QString caption = child<QPushButton>(&help, u"按钮_教程"_s)->text();
    // The doubled "&&" is shown as one ampersand; QKeySequence::mnemonic() finding nothing proves
    // no Alt shortcut was made.
    QCOMPARE(caption, u"视频教程:https://example.org/v?id=7&&t=2"_s);
    QVERIFY(QKeySequence::mnemonic(caption).isEmpty());
    child<QPushButton>(&help, u"按钮_教程"_s)->click();
    QCOMPARE(opened, QList<QUrl>{QUrl(address)});
    // The clipboard holds the address as given, without the doubled ampersand.
    QCOMPARE(QApplication::clipboard()->text(), address);
    QCOMPARE(prompter.texts(PromptKind::Balloon),
             QStringList{u"复制成功，请打开浏览器，粘贴并访问网址。"_s});
    const auto *button = child<QPushButton>(&help, u"按钮_教程"_s);
    // The balloon appears 30 pixels below the button's top, in screen coordinates; only y is
    // checked.
    QCOMPARE(prompter.prompts().first().position.y(),
             help.mapToGlobal(QPoint(0, button->y() + 30)).y());
    // Success gives a balloon only, never a message box.
    QVERIFY(prompter.texts(PromptKind::Message).isEmpty());
}

void HelpWindowTest::browserFailureIsSaid()
{
    ScriptedPrompter prompter;
    // An opener returning false stands for a browser that could not be started.
    HelpWindow help({u"https://example.org/v"_s, {}}, prompter, [](const QUrl &) { return false; });
    child<QPushButton>(&help, u"按钮_教程"_s)->click();
    const QStringList messages = prompter.texts(PromptKind::Message);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().contains(u"https://example.org/v"_s));
}

// "C 操作帮助" opens the help window, modal, with the settings' texts; "Y 预览当日采购材料" opens
// one preview of today's purchases however often it is chosen, and "界面" closes it.
void HelpWindowTest::mainWindowOpensBoth()
{
    RunDirectoryFixture run;
    SettingsFile settings = run.settings();
    // The texts are written before MainWindow is built, so the help window must take them from the
    // settings.
    QVERIFY(settings::write(settings, settings::tutorialAddress(), u"https://example.org/t"_s));
    QVERIFY(settings::write(settings, settings::supplierContact(), u"联系：某某"_s));
    ScriptedPrompter prompter;
    MainWindow window(run.session, run.data, prompter);
    wireShellWindows(window, run.session, run.data, prompter, [] {});

    QString shownButton;
    QString shownContact;
    // The zero-delay timer can only fire while the modal dialog is running, because trigger()
    // returns only after the dialog closes. The timer reads the texts and then rejects the dialog
    // so that trigger() can return.
    QTimer::singleShot(0, &window, [&] {
        auto *help = qobject_cast<HelpWindow *>(QApplication::activeModalWidget());
        QVERIFY(help);
        shownButton = child<QPushButton>(help, u"按钮_教程"_s)->text();
        shownContact = child<QLabel>(help, u"标签_联系方式"_s)->text();
        help->reject();
    });
    window.findChild<QAction *>(u"C 操作帮助"_s)->trigger();
    QCOMPARE(shownButton, u"视频教程:https://example.org/t"_s);
    QCOMPARE(shownContact, u"联系：某某"_s);

    QAction *today = window.findChild<QAction *>(u"Y 预览当日采购材料"_s);
    QVERIFY(today->isEnabled());
    // Triggering twice must still leave one preview among the window's children.
    today->trigger();
    today->trigger();
    const QList<TodaysPurchasesWindow *> opened = window.findChildren<TodaysPurchasesWindow *>();
    QCOMPARE(opened.size(), 1);
    // A QPointer becomes null when the preview is deleted, so QTRY_VERIFY(!preview) waits for
    // deletion, not merely for hiding.
    QPointer<TodaysPurchasesWindow> preview = opened.first();
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->windowTitle(), u"预览采购订单_当天"_s);
    window.findChild<QAction *>(u"工具条_界面"_s)->trigger();
    QTRY_VERIFY(!preview);
}

QTEST_MAIN(HelpWindowTest)
#include "tst_help_window.moc"
