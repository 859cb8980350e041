// Writes src/app/lunar_table.inc, the month lengths and leap months of the official Chinese
// calendar for the lunar years 1900 to 2100, from the calendar of the npm package
// lunar-javascript. The program reads only the table; the package is needed here alone.
//
// To run it again (outside the work tree, so that no node_modules lands in it):
//   mkdir -p /tmp/lunar-table && cd /tmp/lunar-table && npm install lunar-javascript@1.7.7
//   node /path/to/tree/tools/make_lunar_table.mjs
// It resolves lunar-javascript from the current directory and fails, writing nothing, when its
// table read back does not give the package's date for every day the table covers.
//
// One 32-bit word a lunar year:
//   bits  0-12  bit i set when the year's i-th month, in order, has 30 days, else 29; a leap
//               month comes right after the month whose number it shares;
//   bits 13-16  the leap month's number, 0 in a year without one;
//   bits 17-22  the day of the Gregorian year of 正月初一, 0 for 1 January.

import {writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const require = createRequire(join(process.cwd(), 'resolve-here.js'));
const {LunarYear, Solar} = require('lunar-javascript');
const packageVersion = require('lunar-javascript/package.json').version;

const firstYear = 1900;
const lastYear = 2100;
const output = join(dirname(fileURLToPath(import.meta.url)), '..', 'src', 'app', 'lunar_table.inc');

function fail(message) {
    console.error(`make_lunar_table: ${message}`);
    process.exit(1);
}

const dayMs = 86400000;
// Days since 1970-01-01 of a Gregorian date, and back.
const dayNumber = (y, m, d) => Date.UTC(y, m - 1, d) / dayMs;
function dateOf(n) {
    const t = new Date(n * dayMs);
    return {y: t.getUTCFullYear(), m: t.getUTCMonth() + 1, d: t.getUTCDate()};
}
// Julian day numbers (at noon) of the package are 2440588 on 1970-01-01.
const julianDayToDayNumber = (jd) => Math.round(jd) - 2440588;

function encodeYear(year) {
    const months = LunarYear.fromYear(year).getMonthsInYear();
    const leap = LunarYear.fromYear(year).getLeapMonth();
    if (months.length !== (leap ? 13 : 12))
        fail(`${year}: ${months.length} months with leap month ${leap}`);
    let lengths = 0;
    let next = julianDayToDayNumber(months[0].getFirstJulianDay());
    const newYear = dateOf(next);
    months.forEach((month, i) => {
        const number = i < leap || !leap ? i + 1 : i === leap ? -leap : i;
        if (month.getYear() !== year || month.getMonth() !== number)
            fail(`${year}: month ${i} is ${month.getYear()}/${month.getMonth()}`);
        if (julianDayToDayNumber(month.getFirstJulianDay()) !== next)
            fail(`${year}: month ${i} does not follow the month before it`);
        const days = month.getDayCount();
        if (days !== 29 && days !== 30)
            fail(`${year}: month ${i} has ${days} days`);
        if (days === 30)
            lengths |= 1 << i;
        next += days;
    });
    if (newYear.y !== year)
        fail(`${year}: 正月初一 falls in ${newYear.y}`);
    const dayOfYear = dayNumber(newYear.y, newYear.m, newYear.d) - dayNumber(year, 1, 1);
    if (dayOfYear >= 64)
        fail(`${year}: 正月初一 is day ${dayOfYear} of the year`);
    return (lengths | (leap << 13) | (dayOfYear << 17)) >>> 0;
}

const words = [];
for (let year = firstYear; year <= lastYear; ++year)
    words.push(encodeYear(year));

// Reads the table back as the program does: the lunar month and day of a day number, or null
// outside the table.
function decode(n) {
    const {y} = dateOf(n);
    for (const year of [y, y - 1]) {
        if (year < firstYear || year > lastYear)
            continue;
        const word = words[year - firstYear];
        let offset = n - (dayNumber(year, 1, 1) + ((word >>> 17) & 0x3f));
        if (offset < 0)
            continue;
        const leap = (word >>> 13) & 0xf;
        const count = leap ? 13 : 12;
        for (let i = 0; i < count; ++i) {
            const days = word & (1 << i) ? 30 : 29;
            if (offset < days) {
                if (leap && i === leap)
                    return {month: leap, day: offset + 1, leap: true};
                return {month: leap && i > leap ? i : i + 1, day: offset + 1, leap: false};
            }
            offset -= days;
        }
        return null;
    }
    return null;
}

// Every day from 正月初一 of the first year to the last day the table reaches, which must be
// the eve of the year after the last and no earlier than the end of the last Gregorian year.
const first = dayNumber(firstYear, 1, 31);
let end = first;
for (; decode(end) !== null; ++end) {
    const {y, m, d} = dateOf(end);
    const lunar = Solar.fromYmd(y, m, d).getLunar();
    const mine = decode(end);
    const expected = {month: Math.abs(lunar.getMonth()), day: lunar.getDay(),
                      leap: lunar.getMonth() < 0};
    if (!mine || mine.month !== expected.month || mine.day !== expected.day ||
        mine.leap !== expected.leap)
        fail(`${y}-${m}-${d}: table gives ${JSON.stringify(mine)}, ` +
             `the package ${JSON.stringify(expected)}`);
}
if (end === first)
    fail(`the table does not reach ${firstYear}-1-31`);
if (decode(first - 1) !== null)
    fail(`the table reaches before ${firstYear}-1-31`);
const after = dateOf(end);
const afterLunar = Solar.fromYmd(after.y, after.m, after.d).getLunar();
if (end <= dayNumber(lastYear, 12, 31) || afterLunar.getMonth() !== 1 || afterLunar.getDay() !== 1)
    fail(`the table ends before ${after.y}-${after.m}-${after.d}`);

// Days the official calendar is known for, where an astronomical reckoning differs by a day.
const known = [
    [2027, 2, 6, 1, 1, false], [2030, 2, 3, 1, 1, false], [2030, 2, 2, 12, 30, false],
    [2012, 8, 17, 7, 1, false], [2018, 11, 7, 9, 30, false], [2023, 3, 22, 2, 1, true],
    [2020, 5, 23, 4, 1, true], [1900, 1, 31, 1, 1, false],
];
for (const [y, m, d, month, day, leap] of known) {
    const mine = decode(dayNumber(y, m, d));
    if (!mine || mine.month !== month || mine.day !== day || mine.leap !== leap)
        fail(`${y}-${m}-${d}: table gives ${JSON.stringify(mine)}`);
}

const hex = (w) => '0x' + w.toString(16).padStart(8, '0');
const lines = [];
for (let i = 0; i < words.length; i += 5) {
    const row = words.slice(i, i + 5).map(hex).join(', ');
    lines.push(`${row}, // ${firstYear + i}`);
}
// The table is left as written: clang-format would indent the first row apart from the rest.
writeFileSync(output,
              `// Made by tools/make_lunar_table.mjs from lunar-javascript ${packageVersion}; ` +
                  `do not edit.\n` +
                  `// The lunar years ${firstYear} to ${lastYear}, one word each; the script ` +
                  `says how a word reads.\n` +
                  '// clang-format off\n' + lines.join('\n') + '\n');
console.log(`make_lunar_table: ${words.length} years written to ${output}; ` +
            `${end - first} days checked against the package, ` +
            `to the day before ${after.y}-${after.m}-${after.d}`);
