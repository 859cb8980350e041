#include "widgets/browser_opener.h"
#include "widgets/scripted_prompter.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

const QString address = u"https://etax.example.gov.cn/login?from=cxycg&step=1"_s;

// A PATH that holds only a directory of our own, with an xdg-open of the given script (none for
// an empty script); the address the opener was given lands in a file beside it.
class FakeOpener {
public:
    explicit FakeOpener(const QByteArray &script) : m_path(qgetenv("PATH"))
    {
        if (!script.isEmpty()) {
            QFile opener(m_directory.filePath(u"xdg-open"_s));
            if (!opener.open(QIODevice::WriteOnly))
                qFatal("cannot write the fake xdg-open");
            opener.write("#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s' \"$*\" > \"$(dirname "
                         "\"$0\")/given\"\n" +
                         script);
            opener.close();
            opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_directory.path()));
    }
    ~FakeOpener() { qputenv("PATH", m_path); }

    QString given() const
    {
        QFile file(m_directory.filePath(u"given"_s));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString filePath(const QString &name) const { return m_directory.filePath(name); }

private:
    QTemporaryDir m_directory;
    QByteArray m_path;
};

} // namespace

class BrowserOpenerTest : public QObject {
    Q_OBJECT

private slots:
    void outcomeOfTheOpener_data();
    void outcomeOfTheOpener();
    void withoutAnOpenerNothingStarts();
};

void BrowserOpenerTest::outcomeOfTheOpener_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("opened");
    QTest::newRow("a browser opens") << QByteArray("exit 0\n") << true;
    // What xdg-open does on a machine without a browser.
    QTest::newRow("no method available")
        << QByteArray("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n")
        << false;
    QTest::newRow("the opener is killed") << QByteArray("kill -9 $$\n") << false;
}

// The opener's end decides, not its start; while it looks for a browser the event loop runs on.
void BrowserOpenerTest::outcomeOfTheOpener()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, opened);
    // The opener takes its time, and leaves a mark when it is through.
    FakeOpener fake("sleep 1\ntouch \"$(dirname \"$0\")/through\"\n" + script);
    ScriptedPrompter prompter;
    QWidget window;
    BrowserOpener opener(prompter, &window);
    QSignalSpy finished(&opener, &BrowserOpener::finished);

    QVERIFY(opener.open(QUrl(address)));

    // Back while the opener is still at work: nothing waited for it.
    QVERIFY(!QFile::exists(fake.filePath(u"through"_s)));
    QVERIFY(finished.isEmpty());
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toString(), address);
    QCOMPARE(finished.first().at(1).toBool(), opened);
    QCOMPARE(fake.given(), address); // the address as one argument, untouched by a shell
    if (opened) {
        QVERIFY(prompter.prompts().isEmpty());
        return;
    }
    QCOMPARE(prompter.texts(PromptKind::Message), QStringList{BrowserOpener::failureText(address)});
    QVERIFY(BrowserOpener::failureText(address).contains(u"无法启动浏览器"_s));
    QVERIFY(BrowserOpener::failureText(address).contains(address));
}

void BrowserOpenerTest::withoutAnOpenerNothingStarts()
{
    FakeOpener none{QByteArray()};
    ScriptedPrompter prompter;
    QWidget window;
    BrowserOpener opener(prompter, &window);
    QSignalSpy finished(&opener, &BrowserOpener::finished);
    QVERIFY(!opener.open(QUrl(address)));
    QTest::qWait(50);
    QVERIFY(finished.isEmpty());
    QVERIFY(prompter.prompts().isEmpty()); // the caller says it
}

QTEST_MAIN(BrowserOpenerTest)
#include "tst_browser_opener.moc"
