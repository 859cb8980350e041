/*
 * Names the form template files and their places, both in the run directory's daymb/ and among the
 * program's resources, and copies each shipped form that the run directory lacks.
 * installFormTemplates stops at the first form it cannot read or write; names copied before that
 * stay in *installed.
 */
#include "printing/form_templates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace cxycg {

using namespace Qt::StringLiterals;

QString profitStatementTemplateName()
{
    return u"公司盈利明细.grd"_s;
}

QString invoiceDetailTemplateName()
{
    return u"发票明细.grd"_s;
}

QString formTemplateDirectory(const QString &runDirectory)
{
    return QDir(runDirectory).filePath(u"daymb"_s);
}

QString formTemplatePath(const QString &runDirectory, const QString &name)
{
    return QDir(formTemplateDirectory(runDirectory)).filePath(name);
}

QString shippedFormTemplatePath(const QString &name)
{
    // The ":" prefix makes Qt read the file from the compiled-in resources.
    return u":/daymb/"_s + name;
}

bool installFormTemplates(const QString &runDirectory, QStringList *installed, QString *error)
{
    const QString directory = formTemplateDirectory(runDirectory);
    if (!QDir().mkpath(directory)) {
        *error = u"无法创建目录：%1"_s.arg(directory);
        return false;
    }
    for (const QString &name : {profitStatementTemplateName(), invoiceDetailTemplateName()}) {
        const QString target = formTemplatePath(runDirectory, name);
        // An existing file is kept whatever its content, so a form changed by an installation
        // survives later runs.
        if (QFileInfo::exists(target))
            continue;
        QFile shipped(shippedFormTemplatePath(name));
        if (!shipped.open(QIODevice::ReadOnly)) {
            *error = u"程序缺少打印模板 %1"_s.arg(name);
            return false;
        }
        // Written under a temporary name and renamed, so a form is there whole or not at all.
        QSaveFile file(target);
        // If any of open, write or commit fails, QSaveFile leaves target as it was, and
        // errorString gives the reason.
        if (!file.open(QIODevice::WriteOnly) || file.write(shipped.readAll()) < 0 ||
            !file.commit()) {
            *error = u"无法写入打印模板 %1：%2"_s.arg(target, file.errorString());
            return false;
        }
        installed->append(name);
    }
    return true;
}

} // namespace cxycg
