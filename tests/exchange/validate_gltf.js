// Runs the Khronos glTF validator on one file: node validate_gltf.js VALIDATOR_DIR FILE
// Prints the errors found (one JSON line) and exits 1 when there is any, 3 when
// the validator could not run.
const fs = require('fs');
const path = require('path');

const validator = require(path.resolve(process.argv[2]));
const data = new Uint8Array(fs.readFileSync(process.argv[3]));
validator.validateBytes(data, {maxIssues: 200})
    .then((report) => {
        const errors = report.issues.messages.filter((m) => m.severity === 0);
        console.log(JSON.stringify(errors));
        process.exit(report.issues.numErrors > 0 ? 1 : 0);
    })
    .catch((error) => {
        console.error(String(error));
        process.exit(3);
    });
