// Feeds arbitrary bytes to the XML property list reader. Whatever it reads
// must be of the kinds it promises, and an array of texts must write as
// binary and read back equal; entity expansion and nesting must stay within
// the run's time and memory limits.

#include "FuzzSeeds.h"
#include "PropertyListChecks.h"
#include "TessalCore/plist/XmlPropertyListReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Python plistlib's output: one of every kind, and two Finder tags.
    writeFuzzSeeds({
        R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>array</key>
	<array>
		<integer>1</integer>
		<string>x</string>
	</array>
	<key>big</key>
	<integer>1099511627776</integer>
	<key>data</key>
	<data>
	AAH/
	</data>
	<key>date</key>
	<date>2020-01-02T03:04:05Z</date>
	<key>negative</key>
	<integer>-7</integer>
	<key>nested</key>
	<dict>
		<key>empty</key>
		<array/>
	</dict>
	<key>no</key>
	<false/>
	<key>real</key>
	<real>1.5</real>
	<key>unicode</key>
	<string>Grüße ✓</string>
	<key>yes</key>
	<true/>
</dict>
</plist>
)",
        R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<array>
	<string>Red
6</string>
	<string>Work &amp; home
0</string>
</array>
</plist>
)",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<QVariant> root = XmlPropertyListReader(bytes).read()) {
        checkPropertyListValue(*root);
        checkStringArrayRoundTrip(*root);
    }
    return 0;
}
