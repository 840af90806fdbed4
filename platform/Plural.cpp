#include "platform/Plural.h"

#include <QStringList>

QString PluralForm(std::int64_t n, const QString& forms)
{
    const QStringList list = forms.split(QLatin1Char('|'));
    if (list.size() != 3)
        return forms;
    const std::uint64_t m = n < 0 ? std::uint64_t(0) - std::uint64_t(n) : std::uint64_t(n);
    const unsigned last = unsigned(m % 10);
    const unsigned lastTwo = unsigned(m % 100);
    if (last == 1 && lastTwo != 11)
        return list[0];
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return list[1];
    return list[2];
}

QString CountOf(std::int64_t n, const QString& forms)
{
    return QString::number(qlonglong(n)) + QChar(0x00A0) + PluralForm(n, forms);
}
