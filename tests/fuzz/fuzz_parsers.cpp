// Feeds random input to the text parsers and the settings file reader and writer, checking the
// promises each makes for any input, while the sanitizers of the build watch the memory and the
// arithmetic. The input is random bytes, random UTF-16 and mutations of texts the parsers meet
// in real use. Arguments: the number of rounds and the seed (the same seed gives the same run,
// so a failure can be replayed).
#include "data/gbk_codec.h"
#include "data/percent_encoding.h"
#include "data/settings_file.h"
#include "data/text_forms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace cxycg;

namespace {

// Seed texts for the mutations: amounts with full-width digits and a currency unit, exponents past
// the range of a double, inf and nan spellings, dates in Chinese and dashed forms (one with month
// 13, one in year 100), percent forms (one ending in a bare %), and settings text with CRLF
// breaks, a quoted value, a line starting with ; and two section names differing only in case.
const QStringList samples = {
    QStringLiteral("12.5"),
    QStringLiteral("１２.５元"),
    QStringLiteral(" -3"),
    QStringLiteral("1e400"),
    QStringLiteral("-1e-400"),
    QStringLiteral("9999999999999.995"),
    QStringLiteral("inf.00"),
    QStringLiteral("nan"),
    QStringLiteral("2024年5月6日"),
    QStringLiteral("2024-2-29 23:59:59"),
    QStringLiteral("2024年13月1日"),
    QStringLiteral("0100年1月1日0时0分0秒"),
    QStringLiteral("%C6%F4%B6%AF%CE%BB%D6%C3"),
    QStringLiteral("%E4%B8%AD%"),
    QStringLiteral("[数据库]\r\n类型=PostgreSQL\r\n"),
    QStringLiteral("[a]\nk=\"v\"\n;c=1\n[A]\nk=2"),
};

// Prints each UTF-16 unit in hex rather than the text itself, so lone surrogates and control
// characters in the input survive in the report; with the seed and round the run can be replayed.
// Exits with status 1 and never returns, so callers need no code after it.
[[noreturn]] void fail(const char *what, const QString &input, quint32 seed, int round)
{
    std::fprintf(stderr, "fuzz: %s\n  seed %u, round %d\n  input (UTF-16 units):", what, seed,
                 round);
    for (QChar c : input)
        std::fprintf(stderr, " %04x", c.unicode());
    std::fprintf(stderr, "\n");
    std::exit(1);
}

// One generator, seeded once, serves every draw, so the order of calls in main fixes the whole
// run: the same seed and round count always give the same inputs, and reordering any call changes
// what a seed replays.
class Inputs {
public:
    explicit Inputs(quint32 seed) : m_random(seed) {}

    QString text()
    {
        // Four equally likely sources: raw code units, bytes taken one unit each as Latin-1 (0 to
        // 255), bytes decoded as GBK, or a mutated sample.
        switch (m_random.bounded(4)) {
        case 0:
            return randomUnits();
        case 1:
            return QString::fromLatin1(bytes());
        case 2:
            return fromGbk(bytes());
        default:
            return mutated(samples.at(m_random.bounded(int(samples.size()))));
        }
    }

    QByteArray bytes()
    {
        // Between 0 and 63 random bytes, returned alone, after a GBK-encoded sample, or after a
        // UTF-8 BOM and the sample in UTF-8. The sample is drawn in every case, so the random
        // sequence advances the same way whichever branch is chosen.
        QByteArray out(m_random.bounded(64), Qt::Uninitialized);
        for (char &byte : out)
            byte = static_cast<char>(m_random.bounded(256));
        const QString sample = mutated(samples.at(m_random.bounded(int(samples.size()))));
        switch (m_random.bounded(3)) {
        case 0:
            return out;
        case 1:
            return toGbk(sample) + out;
        default: // as an editor saves it in UTF-8
            return "\xEF\xBB\xBF" + sample.toUtf8() + out;
        }
    }

    // Case 0 scales a value in [-0.5, 0.5) by 10 to a power from 0 to 29, reaching about 5e28;
    // case 1 gives whole cents from -10000.00 to 9999.99; case 2 reads random text, which can give
    // infinities or huge values.
    double number()
    {
        switch (m_random.bounded(3)) {
        case 0:
            return (m_random.generateDouble() - 0.5) * std::pow(10.0, m_random.bounded(30));
        case 1:
            return m_random.bounded(2'000'000) / 100.0 - 10'000.0;
        default:
            return numberFromText(text());
        }
    }

    int bounded(int limit) { return static_cast<int>(m_random.bounded(limit)); }

private:
    // Any code units, lone surrogates and line breaks included.
    QString randomUnits()
    {
        // Up to 23 units, each ASCII, from the full-width block U+FF00 to U+FF5F (where full-width
        // digits live), from the surrogate range (so lone halves appear) or any unit at all.
        QString out(m_random.bounded(24), Qt::Uninitialized);
        for (QChar &c : out) {
            const int kind = m_random.bounded(4);
            c = kind == 0   ? QChar(m_random.bounded(0x80))
                : kind == 1 ? QChar(0xFF00 + m_random.bounded(0x60))
                : kind == 2 ? QChar(0xD800 + m_random.bounded(0x800))
                            : QChar(m_random.bounded(0x10000));
        }
        return out;
    }

    // Makes 0 to 3 edits: insert up to two random units, remove one unit, or repeat the tail from
    // a position; "12.5" doubled from position 2 becomes "12.5.5".
    QString mutated(QString text)
    {
        const int changes = m_random.bounded(4);
        for (int i = 0; i < changes; ++i) {
            // On empty text the position is 0: an insert then fills it and a removal changes
            // nothing.
            const int at = text.isEmpty() ? 0 : m_random.bounded(int(text.size()));
            switch (m_random.bounded(3)) {
            case 0:
                text.insert(at, randomUnits().left(2));
                break;
            case 1:
                text.remove(at, 1);
                break;
            default:
                text = text.left(at) + text.mid(at).repeated(2);
            }
        }
        return text;
    }

    QRandomGenerator m_random;
};

// The discarded calls run only for the sanitizers to watch; the checks are that no text reads as
// NaN (the "nan" sample included) and the form rules for amounts.
void fuzzNumbers(Inputs &inputs, quint32 seed, int round)
{
    const QString text = inputs.text();
    const double read = numberFromText(text);
    if (std::isnan(read))
        fail("a number text read as not a number", text, seed, round);
    isRecordableNumberText(text);
    isRecordableProduct(text, inputs.text());
    foldFullWidth(text);

    const double value = inputs.number();
    // Amounts isRecordableNumber refuses carry no form promise, so they end the round here.
    if (!isRecordableNumber(value))
        return;
    static const QRegularExpression twoDecimals(QStringLiteral("^-?\\d+\\.\\d\\d$"));
    // A value of 1234.567 must give text matching the pattern that reads back within 0.005 plus
    // about 1.2e-9 of it, as 1234.57 would.
    const QString amount = twoDecimalText(value);
    if (!twoDecimals.match(amount).hasMatch())
        fail("a two-decimal text of another form", amount, seed, round);
    // The plain form keeps 13 significant digits, so large amounts lose their last cents.
    if (std::abs(numberFromText(amount) - value) > 0.005 + std::abs(value) * 1e-12)
        fail("a two-decimal text that reads back as another amount", amount, seed, round);
    const QString capitals = chineseCapitalText(value);
    // A text of 零 alone is exempt from the ending and sign rules, so a tiny negative amount that
    // writes as 零 passes without 负.
    const bool zero = capitals == QStringLiteral("零");
    if (!zero && (!(capitals.endsWith(u'整') || capitals.endsWith(u'分')) ||
                  (value < 0) != capitals.startsWith(u'负')))
        fail("a Chinese-capital text of another form", capitals, seed, round);
    // Result unchecked; the call is there for the sanitizers.
    plainNumberText(value);
}

// Any text must give a valid date, and any date other than emptyDate() must survive being written
// by dateText and read again.
void fuzzDates(Inputs &inputs, quint32 seed, int round)
{
    const QString text = inputs.text();
    const QDateTime date = dateFromText(text);
    if (!date.isValid())
        fail("a date text read as an invalid date", text, seed, round);
    if (date != emptyDate() && dateFromText(dateText(date)) != date)
        fail("a date whose own text reads back as another", text, seed, round);
}

// Decoding runs on any text; only texts hasGbkForm accepts must survive encoding then decoding
// unchanged.
void fuzzPercentForms(Inputs &inputs, quint32 seed, int round)
{
    const QString text = inputs.text();
    percentDecodeGbk(text);
    if (hasGbkForm(text) && percentDecodeGbk(percentEncodeGbk(text)) != text)
        fail("a GBK percent form that decodes to another text", text, seed, round);
}

// Random file content, read at random names; then a write that the file accepts must read back.
// Answers whether the write was accepted.
bool fuzzSettings(Inputs &inputs, const QString &path, quint32 seed, int round)
{
    // Two byte blocks are joined, so a BOM or GBK run can land in the middle of the file; the
    // first read at a random name runs on arbitrary content, and the value must read back only
    // when write reports success.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write the settings file", path, seed, round);
    file.write(inputs.bytes() + inputs.bytes());
    file.close();
    SettingsFile settings(path);
    const QString section = inputs.text();
    const QString key = inputs.text();
    settings.read(section, key);
    const QString value = inputs.text();
    if (!settings.write(section, key, value))
        return false;
    if (settings.read(section, key) != value)
        fail("a written setting that reads back as another value", value, seed, round);
    return true;
}

} // namespace

// Rounds default to 2000 and the seed to 1; settings are fuzzed on rounds 0, 4, 8 and so on, 500
// times in a default run, and the count of accepted writes is reported at the end.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    const quint32 seed = argc > 2 ? static_cast<quint32>(std::strtoul(argv[2], nullptr, 10)) : 1;
    QTemporaryDir directory;
    const QString settingsPath = directory.filePath(QStringLiteral("kz.ini"));
    Inputs inputs(seed);
    int settingsWritten = 0;
    for (int round = 0; round < rounds; ++round) {
        fuzzNumbers(inputs, seed, round);
        fuzzDates(inputs, seed, round);
        fuzzPercentForms(inputs, seed, round);
        if (round % 4 == 0)
            settingsWritten += fuzzSettings(inputs, settingsPath, seed, round) ? 1 : 0;
    }
    std::printf("fuzz: %d rounds with seed %u (%d settings written and read back), no fault\n",
                rounds, seed, settingsWritten);
    return 0;
}
