"""Loads a check of scripts/ as a module, for its tests."""
import importlib.util
import os

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def load(name):
    """scripts/<name>.py as a module (its main() not run)."""
    spec = importlib.util.spec_from_file_location(name.replace("-", "_"), os.path.join(SCRIPTS, name + ".py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def report(name, failures):
    """Prints each failure; the exit status of the test."""
    for f in failures:
        print("%s: %s" % (name, f))
    print("%s: %s" % (name, "failed" if failures else "passed"))
    return 1 if failures else 0
