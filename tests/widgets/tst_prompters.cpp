/*
 * Drives the Prompter interface through two implementations. ScriptedPrompter answers questions,
 * inputs and file names from queues filled beforehand, gives a cancelling answer once a queue is
 * empty, and records each prompt with its kind, caption, text, icon and extra details.
 * DialogPrompter shows real QMessageBox dialogs; since question() and message() block in the box's
 * own event loop, onMessageBox queues the checks and the key presses or clicks to run once that
 * box is up.
 */
#include "widgets/dialog_prompter.h"
#include "widgets/scripted_prompter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

// Runs the action on the message box once it is up and waiting for the user.
void onMessageBox(const std::function<void(QMessageBox *)> &action)
{
    // A zero-delay timer fires only when an event loop runs, which happens inside the blocking
    // dialog call, so the box is already the active modal widget.
    QTimer::singleShot(0, [action] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // On failure QVERIFY only returns from this lambda, and the dialog stays open.
        QVERIFY(box);
        action(box);
    });
}

QStringList buttonTexts(const QMessageBox *box)
{
    QStringList texts;
    for (const QAbstractButton *button : box->buttons())
        texts.append(button->text());
    return texts;
}

} // namespace

class TestPrompters : public QObject {
    Q_OBJECT

private slots:
    void scriptedQuestionsAnswerFromTheScriptThenCancel_data();
    void scriptedQuestionsAnswerFromTheScriptThenCancel();
    void scriptedInputsAndFilesAreCancelledWhenTheScriptEnds();
    void scriptedPrompterRecordsWhatWasShown();
    void questionBoxDefaultsToCancel_data();
    void questionBoxDefaultsToCancel();
    void messageBoxShowsCaptionIconAndOneButton_data();
    void messageBoxShowsCaptionIconAndOneButton();
};

void TestPrompters::scriptedQuestionsAnswerFromTheScriptThenCancel_data()
{
    QTest::addColumn<QList<bool>>("script");
    QTest::addColumn<QList<bool>>("answers");

    // Past the end of the script every question answers false, as a cancel would.
    QTest::newRow("no script") << QList<bool>{} << QList<bool>{false, false};
    QTest::newRow("OK once") << QList<bool>{true} << QList<bool>{true, false};
    QTest::newRow("in order") << QList<bool>{false, true} << QList<bool>{false, true, false};
}

void TestPrompters::scriptedQuestionsAnswerFromTheScriptThenCancel()
{
    QFETCH(QList<bool>, script);
    QFETCH(QList<bool>, answers);

    ScriptedPrompter scripted;
    for (bool ok : script)
        scripted.answerQuestion(ok);
    Prompter &prompter = scripted;

    QList<bool> given;
    for (qsizetype i = 0; i < answers.size(); ++i)
        given.append(prompter.question(nullptr, u"真的删除此条记录吗？"_s, u"提示信息"_s));
    QCOMPARE(given, answers);
    // True only once every queued answer has been taken.
    QVERIFY(scripted.scriptUsedUp());
}

void TestPrompters::scriptedInputsAndFilesAreCancelledWhenTheScriptEnds()
{
    ScriptedPrompter scripted;
    scripted.answerInput(u"张三"_s);
    scripted.answerInput(std::nullopt);
    scripted.answerInput(u"secret"_s);
    scripted.answerFileName(u"/tmp/导入.xls"_s);
    Prompter &prompter = scripted;

    QCOMPARE(prompter.inputText(nullptr, u"输入"_s, u"姓名："_s), std::optional(u"张三"_s));
    // The nullopt was queued, standing for a cancelled input; the text and file name still queued
    // keep the script from being used up.
    QCOMPARE(prompter.inputText(nullptr, u"输入"_s, u"姓名："_s), std::nullopt);
    QVERIFY(!scripted.scriptUsedUp());
    // inputText and inputSecret draw from the same queue, so the secret comes third.
    QCOMPARE(prompter.inputSecret(nullptr, u"登录"_s, u"密码："_s), std::optional(u"secret"_s));
    // The input queue is now empty, so this one is cancelled.
    QCOMPARE(prompter.inputSecret(nullptr, u"登录"_s, u"密码："_s), std::nullopt);

    QCOMPARE(prompter.openFileName(nullptr, u"打开"_s, u"/tmp"_s, u"*.xls"_s), u"/tmp/导入.xls"_s);
    // The file queue held only the name taken by openFileName, so saving gets an empty name.
    QCOMPARE(prompter.saveFileName(nullptr, u"保存"_s, u"/tmp"_s, u"*.xls"_s), QString());
    QVERIFY(scripted.scriptUsedUp());
}

void TestPrompters::scriptedPrompterRecordsWhatWasShown()
{
    QWidget window;
    auto *box = new QLabel(&window);
    box->setObjectName(u"编辑框_CD单号"_s);

    ScriptedPrompter scripted;
    Prompter &prompter = scripted;
    prompter.message(&window, u"写入数据失败，原因为：磁盘已满"_s, u"错误"_s, PromptIcon::Warning);
    prompter.message(&window, u"完成"_s);
    prompter.question(&window, u"是否重新启动"_s, u"温馨提示!"_s);
    prompter.inputText(&window, u"修改"_s, u"数量："_s, u"10"_s);
    prompter.saveFileName(&window, u"导出"_s, u"Excel"_s, u"Excel (*.xls)"_s);
    prompter.balloon(&window, u"无需输入【CD】字母"_s, box);
    prompter.balloonAt(&window, u"审批完后系统将重新为你补入3"_s, QPoint(120, 340));
    // Deleted before the checks, so the recorded anchor must not keep the widget alive.
    delete box;

    const QList<Prompt> &shown = scripted.prompts();
    QCOMPARE(shown.size(), 7);
    QCOMPARE(shown[0].kind, PromptKind::Message);
    QCOMPARE(shown[0].caption, u"错误"_s);
    QCOMPARE(shown[0].text, u"写入数据失败，原因为：磁盘已满"_s);
    QCOMPARE(shown[0].icon, PromptIcon::Warning);
    // A message shown without a caption or icon is recorded with the default caption and no icon.
    QCOMPARE(shown[1].caption, u"信息："_s);
    QCOMPARE(shown[1].icon, PromptIcon::None);
    QCOMPARE(shown[2].kind, PromptKind::Question);
    QCOMPARE(shown[2].icon, PromptIcon::Question);
    QCOMPARE(shown[2].caption, u"温馨提示!"_s);
    QCOMPARE(shown[3].kind, PromptKind::InputText);
    QCOMPARE(shown[3].text, u"数量："_s);
    QCOMPARE(shown[3].detail, u"10"_s);
    QCOMPARE(shown[4].kind, PromptKind::SaveFile);
    QCOMPARE(shown[4].detail, u"Excel (*.xls)"_s);
    QCOMPARE(shown[5].kind, PromptKind::Balloon);
    QCOMPARE(shown[5].anchorName, u"编辑框_CD单号"_s);
    // The anchor pointer turns null once the widget is deleted, while its object name stays
    // recorded.
    QVERIFY(shown[5].anchor.isNull());
    QCOMPARE(shown[6].position, QPoint(120, 340));
    // Both balloon calls are recorded under the Balloon kind, in the order they were shown.
    QCOMPARE(scripted.texts(PromptKind::Balloon),
             QStringList({u"无需输入【CD】字母"_s, u"审批完后系统将重新为你补入3"_s}));
}

void TestPrompters::questionBoxDefaultsToCancel_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answer");

    // Enter presses the default button, which is the cancel button, so the answer is false.
    QTest::newRow("Enter takes the default button") << u"enter"_s << false;
    QTest::newRow("Escape cancels") << u"escape"_s << false;
    QTest::newRow("clicking 确定 goes on") << u"确定"_s << true;
    QTest::newRow("clicking 取消") << u"取消"_s << false;
}

void TestPrompters::questionBoxDefaultsToCancel()
{
    QFETCH(QString, action);
    QFETCH(bool, answer);

    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString defaultButton;
    QStringList buttons;
    onMessageBox([&](QMessageBox *box) {
        caption = box->windowTitle();
        icon = box->icon();
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        // Read before any key is sent, while the box is still open.
        buttons = buttonTexts(box);
        if (action == u"enter"_s)
            QTest::keyClick(box, Qt::Key_Return);
        else if (action == u"escape"_s)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            for (QAbstractButton *button : box->buttons())
                if (button->text() == action)
                    button->click();
    });

    DialogPrompter prompter;
    QCOMPARE(prompter.question(nullptr, u"真的删除此条记录吗？"_s, u"提示信息"_s), answer);
    QCOMPARE(caption, u"提示信息"_s);
    QCOMPARE(icon, QMessageBox::Question);
    // Cancel is the default, so a stray Enter does not confirm a delete.
    QCOMPARE(defaultButton, u"取消"_s);
    // Sorted because the button order depends on the platform's dialog layout.
    buttons.sort();
    QCOMPARE(buttons, QStringList({u"取消"_s, u"确定"_s}));
}

void TestPrompters::messageBoxShowsCaptionIconAndOneButton_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("boxIcon");

    QTest::newRow("none") << int(PromptIcon::None) << int(QMessageBox::NoIcon);
    QTest::newRow("information") << int(PromptIcon::Information) << int(QMessageBox::Information);
    QTest::newRow("warning") << int(PromptIcon::Warning) << int(QMessageBox::Warning);
    QTest::newRow("critical") << int(PromptIcon::Critical) << int(QMessageBox::Critical);
}

void TestPrompters::messageBoxShowsCaptionIconAndOneButton()
{
    QFETCH(int, icon);
    QFETCH(int, boxIcon);

    QString caption;
    QString text;
    int shownIcon = -1;
    QStringList buttons;
    onMessageBox([&](QMessageBox *box) {
        caption = box->windowTitle();
        text = box->text();
        shownIcon = box->icon();
        buttons = buttonTexts(box);
        // Return presses the only button and closes the box, letting message() return.
        QTest::keyClick(box, Qt::Key_Return);
    });

    DialogPrompter prompter;
    // Called through the base interface, so the dialog implementation's override is the one
    // exercised.
    Prompter &door = prompter;
    door.message(nullptr, u"数据库连接失败!"_s, u"信息："_s, PromptIcon(icon));
    QCOMPARE(caption, u"信息："_s);
    QCOMPARE(text, u"数据库连接失败!"_s);
    QCOMPARE(shownIcon, boxIcon);
    QCOMPARE(buttons, QStringList({u"确定"_s}));
}

QTEST_MAIN(TestPrompters)
#include "tst_prompters.moc"
