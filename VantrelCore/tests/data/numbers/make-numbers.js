// Writes the Numbers fixtures with SheetJS 0.18.5 (the converter the importer
// runs) and the CSV that node + SheetJS read back from each file, which the
// importer must reproduce; and sheets with rows of one value above their
// header as Numbers and as XLSX, which the importer must read alike. Run
// from this folder:
//   npm pack xlsx@0.18.5 && tar xzf xlsx-0.18.5.tgz && node make-numbers.js
const fs = require("fs");
const XLSX = require("./package");
const numbers = require("./package/dist/xlsx.zahl.js");

function write(name, sheets) {
  const wb = XLSX.utils.book_new();
  for (const [sheetName, rows] of sheets) {
    const ws = XLSX.utils.aoa_to_sheet(rows);
    if (!ws["!ref"]) ws["!ref"] = "A1"; // the writer needs a range even for a sheet without cells
    XLSX.utils.book_append_sheet(wb, ws, sheetName);
  }
  XLSX.writeFile(wb, name, { bookType: "numbers", numbers });
  const back = XLSX.readFile(name);
  const first = back.SheetNames[0];
  fs.writeFileSync(name + ".csv", first ? XLSX.utils.sheet_to_csv(back.Sheets[first]) : "");
}

write("survey.numbers", [["Responses", [
  ["id", "Größe", "group", "comment", "score"],
  [1, 172.5, "A", "fine, thanks", 4],
  [2, 180, "B", "said \"no\"", 5],
  [3, null, "A", "", 3],
  [4, 0.1, "C", "line one", -2.25],
]]]);
write("empty-sheet.numbers", [["Empty", []]]);

// Sheets whose first rows hold one value, each as Numbers and as XLSX, which
// the importer must read alike: a title in A1 over years (three columns, and
// two), over two text columns, a note in B1 over a header, a header that
// names only A1 above an id column beside numbers; and numbers of 14 digits
// and of 12 decimal places.
const pairs = {
  "titled-years": [["GDP per capita, constant prices, USD"], [2019, 2020, 2021], [1.5, 2.5, 3.5], [4, 5, 6],
                   [7.25, 8, 9]],
  "title-two-years": [["GDP per capita"], [2019, 2020], [1.5, 2.5], [4, 5], [7.25, 8]],
  "title-two-text": [["Reading survey"], ["name", "group"], ["Ann", "A"], ["Bo", "B"], ["Cy", "A"]],
  "note-over-header": [[null, "checked 2024-03-01"], ["id", "score"], [1, 4.5], [2, 3], [3, 5]],
  "header-names-a1": [["id"], [1, 5], [2, 6], [3, 7]],
  "long-numbers": [["id", "share"], [12345678901234, 0.123456789012], [2, 89.66], [3, 0.5]],
};
for (const [name, rows] of Object.entries(pairs)) {
  for (const bookType of ["numbers", "xlsx"]) {
    const wb = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), name === "titled-years" ? "GDP" : "Sheet 1");
    XLSX.writeFile(wb, name + "." + bookType, { bookType, numbers });
  }
}
