// The input check in front of the framework's XML parser, and the strict
// number reader for parameter values, on their own.

#include "documents/VexolundDecimalNumber.h"
#include "documents/VexolundXmlGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace
{
using vexolund::isAcceptableXmlDocument;
using vexolund::readDecimalNumber;

// Passes the whole byte count rather than a strlen, so cases built with an explicit length (12 and
// 5 bytes) keep the bytes that follow their NUL.
bool accepts (const std::string& text) { return isAcceptableXmlDocument (text.data(), text.size()); }

// Concatenates s n times; an n of zero or below gives an empty string, which is how nested (1)
// comes out as "<V></V>".
std::string repeat (const std::string& s, int n)
{
    std::string result;
    for (int i = 0; i < n; ++i)
        result += s;
    return result;
}

// The depth counts the root: nested (3) gives "<V><n><n></n></n></V>", three open elements at the
// deepest point. So nested (maxXmlNestingDepth) sits exactly at the limit and the next value is
// one past it.
std::string nested (int depth) { return "<V>" + repeat ("<n>", depth - 1) + repeat ("</n>", depth - 1) + "</V>"; }

// One self-closing root with count empty attributes named a0, a1, and so on, so no name repeats
// and only the count is measured. For example, withAttributes (2) gives "<V a0=\"\" a1=\"\"/>".
std::string withAttributes (int count)
{
    std::string element = "<V";
    for (int i = 0; i < count; ++i)
        element += " a" + std::to_string (i) + "=\"\"";
    return element + "/>";
}

// One table row. The label in what is all that gets printed on failure, and text holds the raw
// bytes, which may include NUL.
struct DocumentCase
{
    const char* what;
    // A std::string rather than a C string, so that embedded NUL bytes and generated documents fit
    // in the same table.
    std::string text;
};

// googletest finds this through argument-dependent lookup. It prints only the label, so cases made
// of stray bytes still show readable names.
void PrintTo (const DocumentCase& c, std::ostream* os) { *os << c.what; }

// Each of these once reached the framework's parser and read past the
// buffer, hung, loaded other data than it saved, or is simply not XML.
const DocumentCase refusedDocuments[] = {
    { "empty", "" },
    { "only blanks", " \r\n\t" },
    { "only a declaration", "<?xml version=\"1.0\"?>" },
    { "only a comment", "<!-- x -->" },
    { "UTF-8 cut off at the end", "<V/>\xe2\x82" },
    { "UTF-8 cut off before the quote", "<V a=\"\xe2\x82\"/>" },
    { "lone continuation byte", "<V a=\"\x80\"/>" },
    { "overlong two bytes (C0)", "<V a=\"\xc0\xaf\"/>" },
    { "overlong two bytes (C1)", "<V a=\"\xc1\xbf\"/>" },
    { "overlong three bytes", "<V a=\"\xe0\x80\xaf\"/>" },
    { "overlong four bytes", "<V a=\"\xf0\x80\x80\xaf\"/>" },
    { "overlong in a tag name", "<V\xc1\xa1/>" },
    { "surrogate", "<V a=\"\xed\xa0\x80\"/>" },
    { "above U+10FFFF", "<V a=\"\xf4\x90\x80\x80\"/>" },
    { "lead byte F5", "<V a=\"\xf5\x80\x80\x80\"/>" },
    { "byte FF", "<V a=\"\xff\"/>" },
    { "raw U+FFFF", "<V a=\"\xef\xbf\xbf\"/>" },
    { "NUL in an attribute", std::string ("<V a=\"x\0y\"/>", 12) },
    { "NUL after the root", std::string ("<V/>\0", 5) },
    { "raw control character", "<V a=\"\x01\"/>" },
    { "hex reference cut off at the end", "<V a=\"&#x1F" },
    { "hex reference without semicolon", "<V a=\"&#x1F\"/>" },
    { "decimal reference without semicolon", "<V>&#65</V>" },
    { "reference without digits", "<V a=\"&#;\"/>" },
    { "hex reference without digits", "<V a=\"&#x;\"/>" },
    { "upper-case X", "<V a=\"&#X41;\"/>" },
    { "reference to NUL", "<V a=\"&#0;\"/>" },
    { "reference to a surrogate", "<V a=\"&#xD800;\"/>" },
    { "reference above U+10FFFF", "<V a=\"&#x110000;\"/>" },
    { "hex reference of nine digits", "<V a=\"&#x000000041;\"/>" },
    { "decimal reference of thirteen digits", "<V a=\"&#0000000000065;\"/>" },
    { "unknown entity in an attribute", "<V a=\"&foo;\"/>" },
    { "unknown entity in text", "<V>&foo;</V>" },
    { "entity name holding markup", "<V>&<PARAM id=\"mix\" value=\"0.9\"/>;</V>" },
    { "entity in upper case", "<V a=\"&AMP;\"/>" },
    { "lone ampersand", "<V a=\"fish & chips\"/>" },
    { "ampersand at the very end", "<V/>&" },
    { "entity without semicolon", "<V a=\"&amp\"/>" },
    { "DOCTYPE with internal DTD", "<!DOCTYPE V [<!ENTITY e \"x;&amp;\">]><V>&e;</V>" },
    { "DOCTYPE after the declaration", "<?xml version=\"1.0\"?><!DOCTYPE V SYSTEM \"v.dtd\"><V/>" },
    { "processing instruction inside an element", "<V><?pi data?></V>" },
    { "processing instruction before the root", "<?pi data?><V/>" },
    { "processing instruction after the root", "<V/><?pi data?>" },
    { "declaration not at the start", " <?xml version=\"1.0\"?><V/>" },
    { "second declaration", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><V/>" },
    { "declaration without version", "<?xml encoding=\"UTF-8\"?><V/>" },
    { "declaration with another pseudo-attribute", "<?xml version=\"1.0\" colour=\"red\"?><V/>" },
    { "declaration not closed", "<?xml version=\"1.0\"<V/>" },
    { "repeated attribute", "<V><PARAM id=\"mix\" value=\"0.1\" value=\"0.9\"/></V>" },
    { "repeated attribute with other quotes", "<V a='1' b=\"2\" a=\"1\"/>" },
    { "attributes without a blank between", "<V a=\"1\"b=\"2\"/>" },
    { "attribute without quotes", "<V a=1/>" },
    { "attribute without value", "<V a/>" },
    { "unterminated attribute", "<V a=\"1/>" },
    { "< in an attribute", "<V a=\"<\"/>" },
    { "unclosed root", "<V><PARAM id=\"mix\" value=\"0.1\"/>" },
    { "mismatched end tags", "<V><a></V></a>" },
    { "end tag of another name", "<V></W>" },
    { "text before the root", "x<V/>" },
    { "text after the root", "<V/>x" },
    { "second root", "<V/><W/>" },
    { "CDATA outside the root", "<![CDATA[x]]><V/>" },
    { "unterminated CDATA", "<V><![CDATA[x</V>" },
    { "]]> in text", "<V>a]]>b</V>" },
    { "unterminated comment", "<V><!-- x</V>" },
    { "-- inside a comment", "<V><!-- a -- b --></V>" },
    { "comment ending in --->", "<V><!-- a ---></V>" },
    { "tag name starting with a digit", "<1V/>" },
    { "blank after <", "< V/>" },
    { "non-ASCII tag name", "<Grüße/>" },
    { "non-ASCII attribute name", "<V 名前=\"\"/>" },
    { "no-break space inside a name", "<V\xc2\xa0value=\"1\"/>" },
    { "ideographic space inside a name", "<V\xe3\x80\x80value=\"1\"/>" },
    { "nesting one deeper than allowed", nested (vexolund::maxXmlNestingDepth + 1) },
    { "one attribute more than allowed", withAttributes (vexolund::maxXmlAttributesPerElement + 1) },
};

// Forms that the framework writes, or that hand-written files commonly use.
const DocumentCase acceptedDocuments[] = {
    { "the framework's single-line host state",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vexolund currentPreset=\"Factory/01 Deep Foundation\"><PARAM "
      "id=\"bite\" value=\"0.2000000029802322\"/></Vexolund>" },
    { "the framework's preset file",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Vexolund>\r\n  <PARAM id=\"bite\" "
      "value=\"0.2000000029802322\"/>\r\n</Vexolund>\r\n" },
    { "byte-order mark", "\xef\xbb\xbf<?xml version=\"1.0\"?><V/>" },
    { "single-quoted declaration with standalone", "<?xml version='1.0' encoding='utf-8' standalone='yes' ?><V/>" },
    { "declaration without encoding", "<?xml version=\"1.0\"?>\n<V/>" },
    { "escaped attribute text", "<V a=\"&amp;&lt;&gt;&quot;&apos;&#13;&#10;&#9;&#1;&#65534;&#x1F3B8;&#x10FFFF;\"/>" },
    { "eight hex and twelve decimal digits", "<V a=\"&#x00000041;&#000000000065;\"/>" },
    { "references in text", "<V>a &amp; b &#x263A; &#9731;</V>" },
    { "single-quoted attribute holding a double quote", "<V a='say \"hi\"'/>" },
    { "blanks around = and before >", "<V a = \"1\"\r\n\tb\t=\t'2' ></V >" },
    { "comments everywhere", "<!-- a --><!----><V><!-- b - c --><W/></V><!-- d -->\n" },
    { "CDATA and text", "<V>text<![CDATA[<not> & markup ]] ]>]]>more</V>" },
    { "raw > in text and attribute", "<V a=\">\">b > c</V>" },
    { "raw UTF-8 in attributes, text and comments", "<V a=\"Ünïcødé 名前 🎸\"><!-- ä -->Wert ä<![CDATA[ö]]></V>" },
    { "DEL and C1 characters", "<V a=\"\x7f\xc2\x85\"/>" },
    { "noncharacter below U+FFFE", "<V a=\"\xef\xbf\xbd\"/>" },
    { "framework's base64 prefix with empty payload", "<V base64:blob=\"\"/>" },
    { "names with colon, dot, dash, underscore", "<a:b._-1 _x=\"\" y.z-0=\"\"/>" },
    { "attributes of the same name on different elements", "<V a=\"1\"><W a=\"2\"/></V>" },
    { "same attribute name with another prefix", "<V a=\"1\" b:a=\"2\"/>" },
    { "nesting as deep as allowed", nested (vexolund::maxXmlNestingDepth) },
    { "as many attributes as allowed", withAttributes (vexolund::maxXmlAttributesPerElement) },
};

class RefusedDocumentTest : public ::testing::TestWithParam<DocumentCase>
{
};

// Only the verdict is checked: a refused document is never handed to parseCheckedXml.
TEST_P (RefusedDocumentTest, IsRefused) { EXPECT_FALSE (accepts (GetParam().text)); }

INSTANTIATE_TEST_SUITE_P (XmlInputCheck, RefusedDocumentTest, ::testing::ValuesIn (refusedDocuments));

class AcceptedDocumentTest : public ::testing::TestWithParam<DocumentCase>
{
};

// Accepted documents must also be ones the framework's parser reads.
TEST_P (AcceptedDocumentTest, IsAcceptedAndParsed)
{
    const auto& text = GetParam().text;
    // Both checks are EXPECT, so a case that is accepted but fails to parse still reports both
    // results.
    EXPECT_TRUE (accepts (text));
    // A null result from parseCheckedXml means the parser rejected a document that the check had
    // let through.
    EXPECT_NE (vexolund::parseCheckedXml (text.data(), text.size()), nullptr);
}

INSTANTIATE_TEST_SUITE_P (XmlInputCheck, AcceptedDocumentTest, ::testing::ValuesIn (acceptedDocuments));

// A document cut anywhere is refused, without reading beyond the given size.
TEST (XmlInputCheck, EveryPrefixOfADocumentIsRefused)
{
    // The text touches most of the accepted constructs in one document: a byte-order mark, a
    // declaration, a comment, an entity and a hex reference in an attribute, raw UTF-8 in a
    // single-quoted value, CDATA, an empty element and a reference in text.
    const std::string text = "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c --><V a=\"&amp;&#x41;\" "
                             "b='\xc3\xa4'><![CDATA[x]]><W/>t&#10;</V>";
    // The full text must pass first, so any wrong verdict below comes from the cut and not from
    // the content.
    ASSERT_TRUE (accepts (text));

    // Lengths run from 0 to size - 1, so every proper prefix is tried, the empty one included; the
    // full length is covered by the ASSERT above.
    for (size_t length = 0; length < text.size(); ++length)
    {
        // a heap copy of exactly that size, so a read past it shows under ASan
        const std::unique_ptr<char[]> copy (new char[length == 0 ? 1 : length]);
        // For length 0 nothing is copied, and the check is told the size is 0, so the single
        // allocated byte never counts as input.
        std::memcpy (copy.get(), text.data(), length);
        // Streaming the length names the prefix that was wrongly accepted.
        EXPECT_FALSE (isAcceptableXmlDocument (copy.get(), length)) << length;
    }
}

// The limits as the README promises them to people who write or share
// presets, spelled out rather than taken from the code: a document exactly
// at each one is accepted, one step beyond is refused.
TEST (XmlInputCheck, TheDocumentedLimitsHoldExactly)
{
    // namedChildren (count) gives count empty children named n0, n1, and so on, inside the root V,
    // which makes count + 1 distinct names in all. This is why the "distinct names" row passes n -
    // 1.
    const auto namedChildren = [] (int count)
    {
        std::string text = "<V>";
        for (int i = 0; i < count; ++i)
            text += "<n" + std::to_string (i) + "/>";
        return text + "</V>";
    };
    // Spreads count attributes so that no element holds more than 256. That way only the total can
    // cross its limit. For example, 1024 gives four full children and a bare root, while 1025
    // gives four children and one attribute on the root.
    const auto attributesInAll = [] (int count)
    {
        // 256 on each child "e", the rest on the root.
        std::string children;
        int left = count;
        // Takes off whole chunks of 256, one child each, and leaves the remainder (below 256) for
        // the root.
        for (; left >= 256; left -= 256)
        {
            children += "<e";
            for (int i = 0; i < 256; ++i)
                children += " a" + std::to_string (i) + "=\"\"";
            children += "/>";
        }
        std::string root = "<V";
        for (int i = 0; i < left; ++i)
            root += " a" + std::to_string (i) + "=\"\"";
        return root + ">" + children + "</V>";
    };
    // The frame "<V a=\"" plus "\"/>" is 9 bytes, and the rest is filled with x. So ofBytes
    // (65536) holds 65527 x characters.
    const auto ofBytes = [] (int bytes) { return "<V a=\"" + std::string ((size_t) bytes - 9, 'x') + "\"/>"; };
    // Confirms that arithmetic, so the size row really tests 65536 and 65537 bytes.
    ASSERT_EQ (ofBytes (65536).size(), 65536u);

    // One row of the limit table: document maps a count to a text holding exactly that many of the
    // measured thing.
    struct Limit
    {
        const char* what;
        // A std::function, so the plain functions withAttributes and nested fit the same field as
        // the lambdas.
        std::function<std::string (int)> document;
        int limit;
    };
    // Each generator stays far inside the other limits: a few kilobytes at most, a handful of
    // names and shallow nesting. The one quantity being measured is therefore the only one that
    // can cause a refusal at limit + 1.
    const Limit limits[] = {
        { "bytes (64 KiB)", ofBytes, 65536 },
        { "elements", [] (int n) { return "<V>" + repeat ("<E/>", n - 1) + "</V>"; }, 1024 },
        { "attributes in all", attributesInAll, 1024 },
        { "attributes on one element", withAttributes, 256 },
        { "distinct names", [&] (int n) { return namedChildren (n - 1); }, 512 },
        { "nesting depth", nested, 64 },
    };

    // For each row, exactly at the limit must pass and one step beyond must fail, which pins the
    // bound from both sides.
    for (const auto& l : limits)
    {
        EXPECT_TRUE (accepts (l.document (l.limit))) << l.what << " at " << l.limit;
        EXPECT_FALSE (accepts (l.document (l.limit + 1))) << l.what << " at " << l.limit + 1;
    }
}

// A null pointer with a nonzero size must be refused without reading the data.
TEST (XmlInputCheck, NullDataIsRefused) { EXPECT_FALSE (isAcceptableXmlDocument (nullptr, 10)); }

TEST (XmlInputCheck, AttributesStayTextInTheTree)
{
    // The values are picked to look like base64, a number, NaN and an escaped text, to show that
    // none of them is converted when the tree is built.
    const std::string text = "<V base64:blob=\"\" base64:big=\"2000000000.\" value=\"nan\" note=\"a &amp; b\"><W "
                             "x=\"1\"/>text<X/></V>";
    const auto xml = vexolund::parseCheckedXml (text.data(), text.size());
    ASSERT_NE (xml, nullptr);

    // Converts the parsed document into the framework's tree; the checks below read only what this
    // returns.
    const auto tree = vexolund::treeFromCheckedXml (*xml);
    EXPECT_EQ (tree.getType().toString(), "V");
    // Exactly four properties: the root's attributes and nothing else, so the attributes of W are
    // not mixed in.
    ASSERT_EQ (tree.getNumProperties(), 4);
    // Index 0 holding the first attribute shows that document order is kept.
    EXPECT_EQ (tree.getPropertyName (0).toString(), "base64:blob");
    EXPECT_TRUE (tree["base64:blob"].isString());
    // The text is kept verbatim, trailing dot included, rather than read as a number.
    EXPECT_EQ (tree["base64:big"].toString(), "2000000000.");
    EXPECT_TRUE (tree["value"].isString());
    // "&amp;" is decoded exactly once, into a single "&".
    EXPECT_EQ (tree["note"].toString(), "a & b");
    // Two children, W and X: the text "text" between them does not become a child.
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "W");
    EXPECT_EQ (tree.getChild (1).getType().toString(), "X");
}

//==============================================================================
struct NumberCase
{
    const char* text;
    double expected; // NaN: not a number
};

// Quotes the input, so the empty and blank-only cases are visible in test names.
void PrintTo (const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// NaN serves as the "must be refused" marker. This works because every NaN spelling in the table
// ("nan", "NaN") is itself expected to be refused.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Overflowing numerals are expected to read as infinity, even though the words "inf" and
// "infinity" are refused.
constexpr double infinity = std::numeric_limits<double>::infinity();

// The cases show the boundaries of the reader. Overflow gives ±infinity and underflow gives 0.
// Blanks are allowed around the number (" \t0.5\r\n") but not inside it ("1 2"). A lone sign, dot
// or exponent marker is refused. An exponent with many leading zeros ("25e-000000000000000000002")
// still reads as -2.
const NumberCase numberCases[] = {
    { "0", 0.0 },
    { "0.1", 0.1 },
    { "-7.5", -7.5 },
    { "+.25", 0.25 },
    { "5.", 5.0 },
    { "2.5e-1", 0.25 },
    { "25E-2", 0.25 },
    { "1e+2", 100.0 },
    { " \t0.5\r\n", 0.5 },
    { "0.2000000029802322", 0.2000000029802322 },
    { "0.1230000033974648", 0.1230000033974648 },
    { "1.7976931348623157e308", 1.7976931348623157e308 },
    { "4.9e-324", 4.9e-324 },
    { "123456789012345678901234567890", 123456789012345678901234567890.0 },
    { "25e-000000000000000000002", 0.25 },
    { "1e9999999999", infinity },
    { "1e99999999999999999999999999999", infinity },
    { "-1e9999999999", -infinity },
    { "1e309", infinity },
    { "1e-9999999999", 0.0 },
    { "1e-400", 0.0 },
    { "0e9999999999", 0.0 },
    { "nan", notANumber },
    { "NaN", notANumber },
    { "inf", notANumber },
    { "-inf", notANumber },
    { "infinity", notANumber },
    { "", notANumber },
    { " ", notANumber },
    { "abc", notANumber },
    { "0.5abc", notANumber },
    { "0x10", notANumber },
    { ".", notANumber },
    { "-", notANumber },
    { "1e", notANumber },
    { "1e+", notANumber },
    { "e5", notANumber },
    { "--1", notANumber },
    { "1.2.3", notANumber },
    { "1 2", notANumber },
    { "\xd9\xa1", notANumber },
};

class NumberTest : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P (NumberTest, Reads)
{
    const auto& c = GetParam();
    // strlen is enough here because no numeric case embeds a NUL.
    const auto result = readDecimalNumber (c.text, std::strlen (c.text));

    // The expected value picks the branch: NaN means no value may come back, anything else must
    // match.
    if (std::isnan (c.expected))
        EXPECT_FALSE (result.has_value());
    else
    {
        // ASSERT stops the test before *result is read when no value came back.
        ASSERT_TRUE (result.has_value());
        // Exact equality with no tolerance: every accepted case must be rounded correctly. For
        // "1e-400", 0.0 compares equal whatever its sign.
        EXPECT_EQ (*result, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P (DecimalNumbers, NumberTest, ::testing::ValuesIn (numberCases));

// Mantissas longer than any double needs: still rounded correctly, including
// a tie broken only by a digit far down.
TEST (DecimalNumbers, LongMantissas)
{
    // Passes the length explicitly, since these strings are built at run time.
    auto read = [] (const std::string& s) { return readDecimalNumber (s.data(), s.size()); };

    // 1e-1001 lies far below the smallest denormal and reads as 0.
    EXPECT_EQ (read ("0." + std::string (1000, '0') + "1"), 0.0);
    // Trailing zeros beyond anything a double can hold must not change the value.
    EXPECT_EQ (read ("0.25" + std::string (5000, '0')), 0.25);
    EXPECT_EQ (read ("1" + std::string (300, '0')), 1e300);
    // 1e400 is past the largest double and reads as infinity.
    EXPECT_EQ (read ("1" + std::string (400, '0')), infinity);
    // The exponent applies to the whole digit string: 1e-5001 times 1e5010 gives exactly 1e9, so
    // digits 5000 places after the point still count.
    EXPECT_EQ (read ("0." + std::string (5000, '0') + "1e5010"), 1e9);

    // 2^53 + 1 lies halfway between two doubles; any later non-zero digit
    // decides upwards.
    EXPECT_EQ (read ("9007199254740993"), 9007199254740992.0);
    // Without the final 1 this would tie and round to even, downward, as on the line above. A
    // single non-zero digit more than 2000 places after the point moves it up to 2^53 + 2.
    EXPECT_EQ (read ("9007199254740993." + std::string (2000, '0') + "1"), 9007199254740994.0);
}
} // namespace
