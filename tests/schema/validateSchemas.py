#!/usr/bin/env python3
"""Validates every shipped data file against its JSON Schema in docs/schema/, and shows that the
checker's faulty fixtures (tests/fixtures/check/) fail the schema too, while what the game reads as
written (tests/fixtures/check/accepted/) passes it. Every line of the recordings in tests/recordings/
passes the schema of a recording's line.

Usage: validateSchemas.py REPOSITORY_ROOT"""
import json
import pathlib
import sys

import jsonschema

root = pathlib.Path(sys.argv[1])
schemas = {name: json.loads((root / "docs/schema" / f"{name}.schema.json").read_text())
           for name in ("room", "config", "fixedConfig")}
for schema in schemas.values():
    jsonschema.Draft7Validator.check_schema(schema)


def schemaOf(path):
    if path.name != "config.json":
        return "room"
    return "fixedConfig" if path.parent.name == "basicDongeon" else "config"


failures = []
shipped = sorted((root / "assets/mapData/maps").rglob("*.json"))
for path in shipped:
    errors = list(jsonschema.Draft7Validator(schemas[schemaOf(path)]).iter_errors(json.loads(path.read_text())))
    for error in errors:
        failures.append(f"{path}: {'/'.join(map(str, error.absolute_path))}: {error.message}")

faulty = sorted((root / "tests/fixtures/check").glob("*.json"))
for path in faulty:
    schema = schemas["room" if path.name.startswith("room_") else "config"]
    if jsonschema.Draft7Validator(schema).is_valid(json.loads(path.read_text())):
        failures.append(f"{path}: the schema accepts this faulty fixture")

# What the game reads as it is written, which the schema must accept too.
accepted = sorted((root / "tests/fixtures/check/accepted").glob("*.json"))
for path in accepted:
    errors = list(jsonschema.Draft7Validator(schemas[schemaOf(path)]).iter_errors(json.loads(path.read_text())))
    for error in errors:
        failures.append(f"{path}: the schema refuses what the game reads: {error.message}")

recordingSchema = json.loads((root / "docs/schema/recording.schema.json").read_text())
jsonschema.Draft7Validator.check_schema(recordingSchema)
recordingLine = jsonschema.Draft7Validator(recordingSchema)
recordings = sorted((root / "tests/recordings").glob("*.rec"))
for path in recordings:
    with path.open() as lines:
        for number, line in enumerate(lines, 1):
            for error in recordingLine.iter_errors(json.loads(line)):
                failures.append(f"{path}:{number}: {error.message}")

if not shipped or not faulty or not accepted or not recordings:
    failures.append("no shipped data or no faulty fixture found: is the root right?")
for failure in failures:
    print(failure)
print(f"{len(shipped)} shipped files valid, {len(faulty)} faulty fixtures refused" if not failures else "schema check failed")
sys.exit(1 if failures else 0)
