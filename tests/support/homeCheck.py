#!/usr/bin/env python3
"""The suite leaves the machine as it found it.

  homeCheck.py record STATE SUITE   before the first test: makes the suite's own home, XDG folders
                                    and temporary folder afresh under SUITE, and records the user's
                                    home in STATE
  homeCheck.py compare STATE SUITE  after the last test: fails, naming each path, when the user's
                                    home changed since the record or the suite's temporary folder
                                    holds leftovers
  homeCheck.py environment SUITE    prints the variables (NAME=VALUE, one a line) that give a
                                    program the home, XDG folders and temporary folder of SUITE

The user's home is what $HOME and the XDG variables of this process name (the tests themselves run
with those of SUITE). Recorded are the names at the top of the home, and every file, link and
folder under the XDG configuration, cache, data and state folders with its size and time of change;
the project's own cache (cairnholt under the cache folder) is left out, as the scripts fill it.
"""
import json
import os
import shutil
import stat
import sys


def userFolders():
    home = os.path.expanduser("~")

    def xdg(name, default):
        value = os.environ.get(name, "")
        return value if os.path.isabs(value) else os.path.join(home, default)

    cache = xdg("XDG_CACHE_HOME", ".cache")
    folders = [xdg("XDG_CONFIG_HOME", ".config"), cache, xdg("XDG_DATA_HOME", ".local/share"),
               xdg("XDG_STATE_HOME", ".local/state")]
    return home, folders, os.path.join(cache, "cairnholt")


def snapshot():
    home, folders, ownCache = userFolders()
    entries = {}
    # The folders that hold the XDG ones are walked below, contents and all: at the top they would
    # only report the project's own cache made in a home that had no cache folder yet.
    walked = {os.path.join(home, os.path.relpath(folder, home).split(os.sep)[0]) for folder in folders
              if os.path.commonpath([home, folder]) == home}
    try:
        for name in os.listdir(home):
            if os.path.join(home, name) in walked:
                continue
            entries[os.path.join(home, name)] = "present"
    except OSError:
        pass
    for folder in folders:
        for top, dirs, files in os.walk(folder):
            dirs[:] = sorted(d for d in dirs if os.path.join(top, d) != ownCache)
            for name in dirs + files:
                path = os.path.join(top, name)
                try:
                    info = os.lstat(path)
                except OSError:
                    continue
                if stat.S_ISDIR(info.st_mode):
                    entries[path] = "folder"
                else:
                    entries[path] = "%o %d %d" % (stat.S_IFMT(info.st_mode), info.st_size, info.st_mtime_ns)
    return entries


def ownFolders(suite):
    """The variables that give a program a home, XDG folders and a temporary folder inside suite."""
    home = os.path.join(suite, "home")
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_STATE_HOME": os.path.join(home, ".local/state"), "XDG_RUNTIME_DIR": os.path.join(suite, "runtime"),
            "TMPDIR": os.path.join(suite, "tmp")}


def record(state, suite):
    shutil.rmtree(suite, ignore_errors=True)
    for folder in ownFolders(suite).values():
        os.makedirs(folder, mode=0o700, exist_ok=True)
    with open(state, "w") as out:
        json.dump(snapshot(), out)
    print("recorded the home %s; the tests' own home is %s" % (os.path.expanduser("~"), suite))
    return 0


def compare(state, suite):
    with open(state) as recorded:
        before = json.load(recorded)
    after = snapshot()
    problems = []
    for path in sorted(set(before) | set(after)):
        if path not in before:
            problems.append("written into the home: " + path)
        elif path not in after:
            problems.append("removed from the home: " + path)
        elif before[path] != after[path]:
            problems.append("changed in the home: " + path)
    temporary = ownFolders(suite)["TMPDIR"]
    for name in sorted(os.listdir(temporary)):
        problems.append("left in the temporary folder: " + os.path.join(temporary, name))
    for problem in problems:
        print("FAIL: " + problem)
    if problems:
        return 1
    print("the home %s is as the suite found it, and the temporary folder is empty" % os.path.expanduser("~"))
    return 0


def ownEnvironment(suite):
    """This process's environment with the folders of suite, made where missing."""
    environment = dict(os.environ)
    for name, folder in ownFolders(suite).items():
        os.makedirs(folder, mode=0o700, exist_ok=True)
        environment[name] = folder
    return environment


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "environment":
        for name, folder in ownFolders(sys.argv[2]).items():
            print("%s=%s" % (name, folder))
        return 0
    if len(sys.argv) != 4 or sys.argv[1] not in ("record", "compare"):
        print("usage: homeCheck.py record|compare STATE SUITE | environment SUITE", file=sys.stderr)
        return 2
    return (record if sys.argv[1] == "record" else compare)(sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    sys.exit(main())
