// Runs the Khronos glTF validator on files: node validate_gltf.js VALIDATOR_DIR FILE...
// Prints one JSON line per file, {"file": FILE, "errors": [the errors found]},
// and exits 1 when any file has an error, 3 when the validator could not run.
// One run takes many files: starting node and the validator costs more than
// checking a small file.
const fs = require('fs');
const path = require('path');

const validator = require(path.resolve(process.argv[2]));
(async () => {
    let failed = false;
    for (const file of process.argv.slice(3)) {
        const data = new Uint8Array(fs.readFileSync(file));
        const report = await validator.validateBytes(data, {maxIssues: 200});
        const errors = report.issues.messages.filter((m) => m.severity === 0);
        console.log(JSON.stringify({file, errors}));
        failed = failed || report.issues.numErrors > 0;
    }
    process.exit(failed ? 1 : 0);
})().catch((error) => {
    console.error(String(error));
    process.exit(3);
});
