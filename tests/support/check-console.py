#!/usr/bin/env python3
"""Checks a console log as JSON Lines against its schema and prints each line's fields.

Usage: check-console.py FILE. Every line must be a JSON object of one of the schemas below.
Prints, for each line, its fields but the time joined
by " | " (null as "null"), or "dropped N"; on the first fault, says it on stderr and exits 1.
"""
import json
import sys

import jsonschema

TEXT = {"type": "string"}
NUMBER_OR_NULL = {"type": ["integer", "null"], "minimum": 1}
MESSAGE = {
    "type": "object",
    "additionalProperties": False,
    "required": ["time", "level", "kind", "text", "source", "line", "column", "page", "frame"],
    "properties": {
        "time": {"type": "string",
                 "pattern": r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)$"},
        "level": {"enum": ["log", "info", "warn", "error", "debug"]},
        "kind": {"enum": ["console", "error"]},
        "text": TEXT,
        "source": TEXT,
        "line": NUMBER_OR_NULL,
        "column": NUMBER_OR_NULL,
        "page": TEXT,
        "frame": {"type": ["string", "null"]},
    },
}
DROPPED = {
    "type": "object",
    "additionalProperties": False,
    "required": ["dropped"],
    "properties": {"dropped": {"type": "integer", "minimum": 1}},
}


MESSAGE_CHECK = jsonschema.Draft7Validator(MESSAGE)
DROPPED_CHECK = jsonschema.Draft7Validator(DROPPED)


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        text = file.read()
    if text and not text.endswith("\n"):
        sys.exit("the last line has no line break")
    lines = text.splitlines()
    out = []
    for number, line in enumerate(lines, 1):
        try:
            value = json.loads(line)
            if "dropped" in value:
                DROPPED_CHECK.validate(value)
                out.append("dropped %d" % value["dropped"])
                continue
            MESSAGE_CHECK.validate(value)
        except (ValueError, jsonschema.ValidationError) as error:
            sys.exit("line %d: %s" % (number, str(error).splitlines()[0]))
        if value["kind"] == "error" and value["level"] != "error":
            sys.exit("line %d: a script error not of level error" % number)
        fields = [value[key] for key in MESSAGE["required"][1:]]
        out.append(" | ".join("null" if field is None else str(field) for field in fields))
    print("\n".join(out))


main()
