"""What the Python end-to-end checks share: a tally of named checks, running a tool, and the
font sums and name records they compare with fontTools' reading."""
import struct
import subprocess

failures = []


def check(condition, what):
    print(('ok   ' if condition else 'FAIL ') + what)
    if not condition:
        failures.append(what)


def run_tool(tool, *args):
    """Exit code, standard output and standard error of TOOL ARGS, as text."""
    result = subprocess.run([tool, *args], capture_output=True)
    return result.returncode, result.stdout.decode('utf-8', 'replace'), \
        result.stderr.decode('utf-8', 'replace')


def word_sum(data):
    """The sum of big-endian 32-bit words, the last one padded with zeros."""
    data += b'\0' * (-len(data) % 4)
    return sum(struct.unpack('>%dI' % (len(data) // 4), data)) & 0xFFFFFFFF


def names_without_13(font):
    return sorted((n.platformID, n.platEncID, n.langID, n.nameID, n.string)
                  for n in font['name'].names if n.nameID != 13)
