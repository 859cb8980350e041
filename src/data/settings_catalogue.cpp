/*
 * Names each entry of the settings file by section, key and default, and reads and writes entries
 * through SettingsFile. Every function returns a fresh SettingKey. Per-operator and
 * per-workstation entries build their section from the account or machine key followed by a
 * full-width-colon suffix. The two free functions at the end are the only path from these keys to
 * the file.
 */
#include "data/settings_catalogue.h"

#include "data/percent_encoding.h"
#include "data/settings_file.h"

#include <QStandardPaths>
#include <QtGlobal>

namespace cxycg::settings {

namespace {

using namespace Qt::StringLiterals;

// The four geometry sections share one key, which older versions wrote percent-encoded.
SettingKey windowGeometry(const QString &account, const QString &suffix,
                          const QString &defaultValue)
{
    // The key is kept in its percent-encoded GBK spelling so it matches what existing files hold.
    // The section is the account plus the suffix: account "admin" with "：高度" gives "admin：高度".
    return {account + suffix, percentEncodeGbk(u"启动位置"_s), defaultValue};
}

const QString databaseSection = u"数据库"_s;

} // namespace

SettingKey windowHeight(const QString &account)
{
    return windowGeometry(account, u"：高度"_s, u"678"_s);
}

SettingKey windowWidth(const QString &account)
{
    return windowGeometry(account, u"：宽度"_s, u"1006"_s);
}

SettingKey windowLeft(const QString &account)
{
    return windowGeometry(account, u"：左边"_s, u"511"_s);
}

SettingKey windowTop(const QString &account)
{
    return windowGeometry(account, u"：顶边"_s, u"194"_s);
}

SettingKey changeCounter()
{
    // Shares its section with changeCounterSeen; only the key tells the counter from the value
    // last seen.
    return {u"自动巡查"_s, u"位置"_s, {}};
}

SettingKey changeCounterSeen()
{
    return {u"自动巡查"_s, u"启动"_s, {}};
}

SettingKey wallpaper()
{
    return {u"壁纸"_s, u"启动"_s, u"1"_s};
}

SettingKey invoiceHeader()
{
    return {u"发票"_s, u"发票打印抬头："_s, {}};
}

SettingKey statementHeader()
{
    return {u"明细"_s, u"明细打印抬头："_s, {}};
}

SettingKey debtKeyword(int number)
{
    // The assert only acts in debug builds. In a release build any number other than 2 or 3, such
    // as 0 or 4, falls to the default case and gets the first keyword's entry.
    Q_ASSERT(number >= 1 && number <= 3);
    switch (number) {
    case 2:
        return {u"欠款B"_s, u"欠款文本2："_s, {}};
    case 3:
        return {u"欠款C"_s, u"欠款文本3："_s, {}};
    default:
        return {u"欠款A"_s, u"欠款文本1："_s, {}};
    }
}

SettingKey taxRate()
{
    return {u"税率H"_s, u"H税率设置："_s, {}};
}

SettingKey taxFactor()
{
    return {u"税率X"_s, u"Q税率设置："_s, {}};
}

SettingKey taxRateText()
{
    return {u"税率文本"_s, u"税率文本设置："_s, {}};
}

SettingKey calendarShown()
{
    return {u"日历"_s, u"显示："_s, {}};
}

SettingKey autoLogin(const QString &machineKey)
{
    // With an empty machine key the section is just the suffix, starting with the full-width
    // colon.
    return {machineKey + u"：用户登录"_s, u"选择"_s, {}};
}

SettingKey rememberLogin(const QString &machineKey)
{
    return {machineKey + u"：用户"_s, u"选择"_s, {}};
}

SettingKey rememberedAccount(const QString &machineKey)
{
    return {machineKey + u"：用户名"_s, u"登录账号"_s, {}};
}

SettingKey legacyRememberedPassword(const QString &machineKey)
{
    return {machineKey + u"：密码"_s, u"登录密码"_s, {}};
}

SettingKey databaseBackend()
{
    // An unreadable settings file also yields "SQLite", because SettingsFile::read returns the
    // default whenever it cannot open the file.
    return {databaseSection, u"类型"_s, u"SQLite"_s};
}

SettingKey databaseHost()
{
    return {databaseSection, u"主机"_s, {}};
}

SettingKey databasePort()
{
    return {databaseSection, u"端口"_s, u"5432"_s};
}

SettingKey databaseName()
{
    return {databaseSection, u"库名"_s, u"cxycg"_s};
}

SettingKey databaseUser()
{
    return {databaseSection, u"用户"_s, {}};
}

SettingKey initialAdminPassword()
{
    return {databaseSection, u"初始密码"_s, {}};
}

SettingKey taxAuthorityAddress()
{
    return {u"税务"_s, u"地址"_s, u"https://etax.anhui.chinatax.gov.cn/"_s};
}

SettingKey supplierTelephone()
{
    return {u"供应商"_s, u"电话"_s, QString()};
}

SettingKey tutorialAddress()
{
    return {u"帮助"_s, u"教程地址"_s, QString()};
}

SettingKey supplierContact()
{
    return {u"帮助"_s, u"联系方式"_s, u"技术支持：请联系本系统的软件供应商"_s};
}

SettingKey picturesFolder()
{
    // This default is worked out on each call, so it follows the desktop of whoever runs the
    // program.
    return {u"截图"_s, u"保存目录"_s,
            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)};
}

SettingKey speechTokenScheme()
{
    return {u"语音合成"_s, u"令牌协议"_s, u"https"_s};
}

SettingKey speechTokenHost()
{
    return {u"语音合成"_s, u"令牌主机"_s, u"aip.baidubce.com"_s};
}

SettingKey speechTokenPort()
{
    return {u"语音合成"_s, u"令牌端口"_s, u"443"_s};
}

SettingKey speechAudioScheme()
{
    return {u"语音合成"_s, u"合成协议"_s, u"https"_s};
}

SettingKey speechAudioHost()
{
    return {u"语音合成"_s, u"合成主机"_s, u"tsn.baidu.com"_s};
}

SettingKey speechAudioPort()
{
    return {u"语音合成"_s, u"合成端口"_s, u"443"_s};
}

SettingKey speechSpeaker()
{
    return {u"语音合成"_s, u"发音人"_s, u"0"_s};
}

QString read(const SettingsFile &file, const SettingKey &setting)
{
    // A missing file, section or key yields the catalogue's default. write, by contrast, never
    // uses defaultValue.
    return file.read(setting.section, setting.key, setting.defaultValue);
}

bool write(SettingsFile &file, const SettingKey &setting, const QString &value)
{
    return file.write(setting.section, setting.key, value);
}

} // namespace cxycg::settings
