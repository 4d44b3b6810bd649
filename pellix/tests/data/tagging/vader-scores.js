// Prints the compound score of the npm package "vader-sentiment" for each
// text of a JSON array read from standard input, as a JSON array.
// usage: node vader-scores.js <folder holding node_modules/vader-sentiment> < texts.json
const path = require('path');
const vader = require(path.join(process.argv[2], 'node_modules', 'vader-sentiment'));
const texts = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const scores = texts.map(text => vader.SentimentIntensityAnalyzer.polarity_scores(text).compound);
process.stdout.write(JSON.stringify(scores));
