// Times DuckDB's read_csv(all_varchar = true) materialised as an in-memory
// table, in this process, on one file; prints seconds, rows and peak RSS.
// Usage: node duckdb-read.mjs FILE [THREADS]. Run through run-duckdb-bench,
// which installs @duckdb/node-api into a scratch folder first.
import { DuckDBInstance } from '@duckdb/node-api';

const [file, threads] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:', threads ? { threads: String(threads) } : {});
const connection = await instance.connect();
const quoted = "'" + file.replaceAll("'", "''") + "'";
const start = process.hrtime.bigint();
await connection.run(`CREATE TABLE survey AS SELECT * FROM read_csv(${quoted}, all_varchar = true)`);
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
const count = await connection.runAndReadAll('SELECT count(*) FROM survey');
const rows = count.getRows()[0][0];
const peakMB = process.resourceUsage().maxRSS / 1024;
console.log(`duckdb ${seconds.toFixed(3)} s, ${rows} rows, peak RSS ${peakMB.toFixed(0)} MB`);
