/*
 * Tests how the workstation's hardware address is chosen from a list of network adapters, and the
 * machine key built from it. The data rows start from adapters made by connectedEthernet and
 * copies that each lose one flag, so each row shows which single property rules an adapter out.
 * The test compares chooseWorkstationMacAddress with the expected address, which is empty when no
 * adapter qualifies. The last test runs on the real machine, so it checks only the address form
 * and that machineKey is the GBK percent encoding of workstationMacAddress.
 */
#include "data/machine_key.h"
#include "data/percent_encoding.h"

#include <QRegularExpression>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

// Registers the adapter list so QTest can carry it as a column of the data table.
Q_DECLARE_METATYPE(QList<cxycg::NetworkAdapter>)

namespace {

// Sets up, running and physical together; a row clears one of these to show that flag alone rules
// the adapter out.
NetworkAdapter connectedEthernet(const QString &address)
{
    NetworkAdapter adapter;
    adapter.hardwareAddress = address;
    adapter.up = true;
    adapter.running = true;
    adapter.physical = true;
    return adapter;
}

} // namespace

class TestMachineKey : public QObject {
    Q_OBJECT

private slots:
    void choosesLastConnectedPhysicalAdapter_data();
    void choosesLastConnectedPhysicalAdapter();
    void machineKeyIsThisWorkstationsEncodedAddress();
};

void TestMachineKey::choosesLastConnectedPhysicalAdapter_data()
{
    QTest::addColumn<QList<NetworkAdapter>>("adapters");
    QTest::addColumn<QString>("mac");

    const NetworkAdapter first = connectedEthernet(u"00:1A:2B:3C:4D:5E"_s);
    const NetworkAdapter second = connectedEthernet(u"AA:BB:CC:00:11:22"_s);
    // All other flags stay set, so only the loopback flag can be what rejects it.
    NetworkAdapter loopback = connectedEthernet(u"00:00:00:00:00:00"_s);
    loopback.loopback = true;
    // Each copy of the second adapter differs from it in one flag only, and the earlier adapter is
    // expected to win instead.
    NetworkAdapter down = second;
    down.up = false;
    NetworkAdapter noCarrier = second;
    noCarrier.running = false;
    NetworkAdapter bridge = second;
    bridge.physical = false;

    QTest::newRow("no adapters") << QList<NetworkAdapter>() << QString();
    QTest::newRow("loopback only") << QList{loopback} << QString();
    QTest::newRow("one adapter") << QList{loopback, first} << u"00:1A:2B:3C:4D:5E"_s;
    QTest::newRow("the last of two") << QList{first, second} << u"AA:BB:CC:00:11:22"_s;
    QTest::newRow("later one down") << QList{first, down} << u"00:1A:2B:3C:4D:5E"_s;
    QTest::newRow("later one without carrier") << QList{first, noCarrier} << u"00:1A:2B:3C:4D:5E"_s;
    QTest::newRow("later one virtual") << QList{first, bridge} << u"00:1A:2B:3C:4D:5E"_s;
    QTest::newRow("later one without address")
        << QList{first, connectedEthernet({})} << u"00:1A:2B:3C:4D:5E"_s;
    // Ten bytes in colon form: the address has the right shape but not six bytes, so it is passed
    // over.
    QTest::newRow("later one not six bytes")
        << QList{first, connectedEthernet(u"80:00:02:08:FE:80:00:00:00:00"_s)}
        << u"00:1A:2B:3C:4D:5E"_s;
    // The chosen address comes back in upper case, whatever case the adapter reports.
    QTest::newRow("lower case reported")
        << QList{connectedEthernet(u"aa:bb:cc:0d:1e:2f"_s)} << u"AA:BB:CC:0D:1E:2F"_s;
    QTest::newRow("only virtual ones") << QList{bridge, loopback} << QString();
}

void TestMachineKey::choosesLastConnectedPhysicalAdapter()
{
    QFETCH(QList<NetworkAdapter>, adapters);
    QFETCH(QString, mac);

    QCOMPARE(chooseWorkstationMacAddress(adapters), mac);
}

void TestMachineKey::machineKeyIsThisWorkstationsEncodedAddress()
{
    // The adapters of the machine running the test are unknown; only the form can be checked.
    const QString mac = workstationMacAddress();
    if (!mac.isEmpty())
        QVERIFY2(QRegularExpression(u"^[0-9A-F]{2}(:[0-9A-F]{2}){5}$"_s).match(mac).hasMatch(),
                 qPrintable(mac));
    // Runs whether or not an address was found, so the key must equal the encoding of the same
    // text in both cases.
    QCOMPARE(machineKey(), percentEncodeGbk(mac));
}

QTEST_GUILESS_MAIN(TestMachineKey)
#include "tst_machine_key.moc"
