// Random sheets with rows of one value above them (and numbers of up to 13
// digits and fractions of 7 places among their cells), each written by SheetJS
// 0.18.5 as Numbers and as XLSX, for leading_lines_differential.py --sheets:
// the two files of a sheet must read alike. By hand (not in CI):
//   npm pack xlsx@0.18.5 && tar xzf xlsx-0.18.5.tgz
//   node make_sheets.js PACKAGE OUTDIR [COUNT [SEED]]
// PACKAGE: the unpacked package folder. Writes OUTDIR/sheet-<k>.numbers and
// .xlsx, OUTDIR/sheets.json (each sheet's rows as written) and
// OUTDIR/sheets.txt (the files, one a line).
const fs = require("fs");
const path = require("path");
const [packageDir, out, countText, seedText] = process.argv.slice(2);
const XLSX = require(path.resolve(packageDir));
const numbers = require(path.resolve(packageDir, "dist/xlsx.zahl.js"));
const count = Number(countText || 300);
let seed = Number(seedText || 109);

function random() { // mulberry32
  seed |= 0; seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const between = (low, high) => low + Math.floor(random() * (high - low + 1));
const pick = (list) => list[between(0, list.length - 1)];
const WORDS = ["north", "south", "east", "west", "coast", "valley"];

function sheet() {
  const width = between(2, 5), rows = between(2, 9);
  const kinds = Array.from({ length: width }, (_, c) => c === 0 ? pick(["id", "label", "whole", "fraction"])
                                                                 : pick(["whole", "fraction", "label"]));
  const headerKind = pick(["names", "names", "years", "only-first", "none"]);
  const data = Array.from({ length: rows }, (_, r) => kinds.map((kind) =>
      kind === "id" ? r + 1 : kind === "whole" ? (random() < 0.2 ? between(1e6, 9e6) * 1e6 + r : between(0, 9999)) :
      kind === "fraction" ? between(1, 9999999) / (random() < 0.2 ? 1e7 : 100) : pick(WORDS) + r));
  let header = kinds.map((kind, c) => kind === "id" ? "id" : kind === "label" ? "region" + c : "score" + c);
  if (headerKind === "years") header = header.map((name, c) => c === 0 ? name : 2000 + c);
  if (headerKind === "only-first") header = [header[0]];
  const above = [];
  for (let k = between(0, 2); k > 0; --k) {
    const row = [];
    row[between(0, width - 1)] = pick(["Population by region", "GDP per capita, USD", "checked 2024-03-01"]);
    above.push(row);
  }
  return above.concat(headerKind === "none" ? [] : [header]).concat(data);
}

fs.mkdirSync(out, { recursive: true });
const sheets = [];
const files = [];
for (let k = 0; k < count; ++k) {
  const rows = sheet();
  sheets.push(rows);
  for (const bookType of ["numbers", "xlsx"]) {
    const wb = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), "Sheet 1");
    const file = path.join(out, "sheet-" + k + "." + bookType);
    XLSX.writeFile(wb, file, { bookType, numbers });
    files.push(file);
  }
}
fs.writeFileSync(path.join(out, "sheets.json"), JSON.stringify(sheets));
fs.writeFileSync(path.join(out, "sheets.txt"), files.join("\n") + "\n");
