"""The exceptions and warnings of nlbar: the category of its warnings, an input's warnings and
errors (the command's message and its fields, whole through a pickle), and a trace cut short.
The package gives them as its own (nlbar.InputError): their __module__ says so, as their
tracebacks, reprs and pickles always have."""

import errno
import os


class NlbarWarning(UserWarning):
    """The category of every warning nlbar gives through warnings.warn."""


class InputWarning(NlbarWarning):
    """A warning of the input, given with warnings.warn so that a notebook shows it: a value
    accepted but almost always a slip (the text is the command's warning line, also in
    Result.warnings), or a quantity nlbar.inputs left out because its record is not read.
    warnings.simplefilter("error", nlbar.InputWarning) makes each an exception."""


class InputError(Exception):
    """Bad input, with the message the command writes on standard error.

    Attributes: message (the whole line, program name first), file, line (0: the file as a
    whole), quantity and value (empty when the message names none), reason, and result (the
    Result of the run that found it, or None).
    """

    def __init__(self, message, file="", line=0, quantity="", value="", reason="", result=None):
        super().__init__(message)
        self.message = message
        self.file = file
        self.line = line
        self.quantity = quantity
        self.value = value
        self.reason = reason
        self.result = result

    def _fields(self):
        return (self.message, self.file, self.line, self.quantity, self.value, self.reason)

    # Pickled with every field (an exception's own pickling keeps its message only), so that
    # one raised in another process comes back whole.
    def __reduce__(self):
        return (type(self), self._fields() + (self.result,))

    def __eq__(self, other):
        if not isinstance(other, InputError):
            return NotImplemented
        return self._fields() == other._fields() and self.result == other.result

    def __hash__(self):
        return hash(self._fields())


class InputFileNotFoundError(InputError, FileNotFoundError):
    """The input file does not exist: an InputError (the command's message, exit code 2) that
    is also the FileNotFoundError of Python's own file functions."""

    def __init__(self, message, file="", line=0, quantity="", value="", reason="", result=None):
        InputError.__init__(self, message, file, line, quantity, value, reason, result)
        self.errno = errno.ENOENT
        self.strerror = os.strerror(errno.ENOENT)
        self.filename = file

    def __str__(self):
        return self.message


def _input_error(e, result=None):
    """The exception of an outcome's error (a dict of its fields)."""
    kind = InputFileNotFoundError if e["os_error"] == errno.ENOENT else InputError
    return kind(e["message"], e["file"], e["line"], e["quantity"], e["value"], e["reason"],
                result)


class TraceWarning(NlbarWarning):
    """A trace file that was cut short: it has no end row (the run was killed)."""


for _kind in (NlbarWarning, InputWarning, InputError, InputFileNotFoundError, TraceWarning):
    _kind.__module__ = "nlbar"
del _kind
