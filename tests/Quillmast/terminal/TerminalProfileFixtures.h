#pragma once

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace test {

// Terminal profiles written by Python's plistlib into a folder, colours as
// NSKeyedArchiver archives of NSColor, so the reader meets another writer:
//   dracula.terminal       binary, named "Dracula", RGB, white and catalogue colours
//   dracula-xml.terminal   the same as an XML property list
//   Unnamed One.terminal   no name, text colour but no cursor colour
//   odd-colors.terminal    colours that are text, or archives of something else
//   array.terminal         an array at the top
//   truncated.terminal     the binary profile cut short
//   cyclic.terminal        a dictionary that holds itself
//   oversized.terminal     a valid profile larger than a megabyte
// Colour components are written as (v + 0.5) / 255, so 255 times them,
// truncated, gives back v.
inline void writeTerminalProfiles(const QString& folder)
{
    static const char* const script = R"PY(
import os, plistlib, sys
out = sys.argv[1]
UID = plistlib.UID
def archive(obj):
    return plistlib.dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
        '$top': {'root': UID(1)}, '$objects': obj}, fmt=plistlib.FMT_BINARY)
def comp(*values):
    return (' '.join('%.6f' % ((v + 0.5) / 255) for v in values) + '\0').encode()
CLS = {'$classname': 'NSColor', '$classes': ['NSColor', 'NSObject']}
def rgb(h):
    v = [int(h[i:i+2], 16) for i in (0, 2, 4)]
    return archive(['$null', {'NSColorSpace': 1, 'NSRGB': comp(*v), '$class': UID(2)}, CLS])
def white(v):
    return archive(['$null', {'NSColorSpace': 3, 'NSWhite': comp(v), '$class': UID(2)}, CLS])
def catalog(h):
    v = [int(h[i:i+2], 16) for i in (0, 2, 4)]
    return archive(['$null', {'NSColorSpace': 6, 'NSCatalogName': 'System', 'NSColorName': 'textColor',
        'NSColor': UID(3), '$class': UID(2)}, CLS, {'NSColorSpace': 2, 'NSRGB': comp(*v), '$class': UID(2)}])
dracula = {'name': 'Dracula', 'type': 'Window Settings', 'BackgroundColor': rgb('282a36'),
    'TextColor': rgb('f8f8f2'), 'CursorColor': catalog('123456'), 'ANSIBlackColor': white(0x21),
    'ANSIRedColor': rgb('ff5555'), 'ANSIBrightWhiteColor': rgb('fefefe')}
def write(name, data):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
binary = plistlib.dumps(dracula, fmt=plistlib.FMT_BINARY)
write('dracula.terminal', binary)
write('dracula-xml.terminal', plistlib.dumps(dracula, fmt=plistlib.FMT_XML))
write('Unnamed One.terminal', plistlib.dumps({'TextColor': rgb('abcdef')}, fmt=plistlib.FMT_BINARY))
write('odd-colors.terminal', plistlib.dumps({'name': 'Odd', 'BackgroundColor': 'not data',
    'TextColor': archive(['$null', {'$class': UID(2)}, {'$classname': 'NSFont'}]),
    'CursorColor': archive(['$null', {'NSColorSpace': 6, 'NSColor': UID(1), '$class': UID(2)}, CLS]),
    'ANSIRedColor': b'garbage'}, fmt=plistlib.FMT_BINARY))
write('array.terminal', plistlib.dumps(['Dracula'], fmt=plistlib.FMT_BINARY))
write('truncated.terminal', binary[:len(binary) // 2])
# bplist00, a one-entry dictionary whose value is itself, one-byte offsets.
cyclic = b'bplist00' + b'\xd1\x01\x00' + b'\x54name' + bytes([8, 11])
cyclic += bytes(6) + b'\x01\x01' + (2).to_bytes(8, 'big') + (0).to_bytes(8, 'big') + (16).to_bytes(8, 'big')
write('cyclic.terminal', cyclic)
big = dict(dracula)
big['padding'] = b'x' * (1024 * 1024)
write('oversized.terminal', plistlib.dumps(big, fmt=plistlib.FMT_BINARY))
)PY";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), folder});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

}  // namespace test
