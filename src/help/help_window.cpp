/*
 * A modal help dialog: a title, a fixed description, a button carrying the tutorial address, and
 * the contact line. The address is trimmed, and the button is enabled only when isWebAddress
 * accepts it. Clicking copies the address to the clipboard, shows a balloon near the pointer, then
 * hands it to the openAddress callback, falling back to a message that shows the address when
 * there is no callback or it returns false. The Texts are copied into the dialog, so the caller's
 * object need not outlive it.
 */
#include "help/help_window.h"

#include "widgets/named_controls.h"
#include "widgets/prompter.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cxycg {

using namespace Qt::StringLiterals;

HelpWindow::HelpWindow(const Texts &texts, Prompter &prompter, OpenAddress openAddress,
                       QWidget *parent)
    : QDialog(parent), m_texts(texts), m_prompter(prompter), m_openAddress(std::move(openAddress))
{
    setWindowTitle(u"帮助"_s);
    setModal(true);
    resize(380, 250);

    auto *title = named(new QLabel(u"澄溪苑五金专用采购系统"_s, this), u"标签_标题"_s);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignHCenter);

    auto *description = named(new QLabel(u"软件说明：\n"
                                         "  1,支持多个工地创建记录\n"
                                         "  2,支持成本运算打印发票明细打印\n"
                                         "  3,支持局域网共享\n"_s,
                                         this),
                              u"标签_说明"_s);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const QString address = texts.tutorialAddress.trimmed();
    // A caption takes "&" for the mark of its shortcut letter: the address's own "&" is doubled
    // to be shown as it stands.
    QString shownAddress = address;
    shownAddress.replace(u'&', u"&&"_s);
    m_tutorial =
        namedButton(u"按钮_教程"_s,
                    u"视频教程:"_s + (address.isEmpty() ? u"（未设置）"_s : shownAddress), this);
    // Disabled for an empty address as well as a non-web one; the tooltip explains only the second
    // case, when something was set.
    m_tutorial->setEnabled(isWebAddress(address));
    if (!address.isEmpty() && !m_tutorial->isEnabled())
        m_tutorial->setToolTip(u"设置文件中的教程地址不是网址"_s);
    m_tutorial->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_tutorial, &QPushButton::clicked, this, &HelpWindow::openTutorial);

    auto *contact = named(new QLabel(texts.contactLine, this), u"标签_联系方式"_s);
    QFont contactFont = contact->font();
    contactFont.setPointSizeF(contactFont.pointSizeF() * 0.85);
    contact->setFont(contactFont);
    contact->setAlignment(Qt::AlignRight);
    // Selectable, so the contact line can be copied; it is hidden when the settings give none.
    contact->setTextInteractionFlags(Qt::TextSelectableByMouse);
    contact->setVisible(!texts.contactLine.isEmpty());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 6);
    auto *textBlock = new QVBoxLayout;
    textBlock->setContentsMargins(12, 0, 12, 0);
    textBlock->addWidget(title);
    textBlock->addWidget(description, 1);
    layout->addLayout(textBlock, 1);
    layout->addWidget(m_tutorial);
    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(12, 0, 12, 0);
    bottom->addWidget(contact);
    layout->addLayout(bottom);
}

bool HelpWindow::isWebAddress(const QString &address)
{
    // Parsed in strict mode and a host is required, so an http address without a host is refused
    // like any other scheme.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

void HelpWindow::openTutorial()
{
    const QString address = m_texts.tutorialAddress.trimmed();
    // Checked again here, not only through the button's enabled state.
    if (!isWebAddress(address))
        return;
    // Copied before the browser is tried, so the address is on the clipboard even when opening
    // fails.
    QApplication::clipboard()->setText(address);
    // At the mouse's x, 30 pixels below the button's top.
    const QPoint at(QCursor::pos().x(), mapToGlobal(QPoint(0, m_tutorial->y() + 30)).y());
    m_prompter.balloonAt(this, u"复制成功，请打开浏览器，粘贴并访问网址。"_s, at);
    if (!m_openAddress || !m_openAddress(QUrl(address))) {
        m_prompter.message(
            this, u"无法启动浏览器。网址已复制，请在浏览器中粘贴并访问：\n%1"_s.arg(address),
            u"信息："_s, PromptIcon::Warning);
    }
}

} // namespace cxycg
