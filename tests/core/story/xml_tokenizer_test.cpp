// The story document tokenizer: markup, references, characters, namespaces
// and encodings it must refuse or read, and the same outcome however the
// bytes are split between calls.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "core/story/record_filler.h"
#include "core/story/story_record_types.h"
#include "core/story/story_records.h"
#include "core/story/story_xml_reader.h"
#include "core/story/xml_tokenizer.h"
#include "story_test_files.h"

namespace {

using Tokenizer = story_xml::XmlTokenizer<story_xml::RecordFiller>;

// Brackets keep an empty text ("[]") apart from an absent one ("-"), and make leading or trailing
// blanks and line ends count when two digests are compared.
std::string text_of(const story_text& text) { return text ? "[" + *text + "]" : "-"; }

// What a read gives, as one comparable line: the texts of the tree's main
// records, or the error's reason with its line.
std::string digest(const Export& tree) {
    // The document, author and story records, and the story's scene, hotspot, question and
    // navigation lists, are dereferenced without a check, so the tree must have them. The parts
    // tested before use are a scene's files, the navigation's item list and an item's pins. A
    // field added here is then compared by the split tests too.
    std::ostringstream out;
    const story& s = *tree._story;
    out << "version " << tree._document->version << text_of(tree._author->firstName) << text_of(s.title)
        << text_of(s.description) << s.sceneCount << '/' << s.startingMedia;
    // Records are written in list order, so a read that reorders, drops or repeats one gives
    // another digest.
    for (const auto& scene : s._sceneList->scene_List)
        out << " scene " << scene->id << text_of(scene->title) << text_of(scene->downloadURL)
            << (scene->_files ? text_of(scene->_files->file_720) : "no files");
    for (const auto& h : s._hotspotList->hotspot_list)
        out << " hotspot " << text_of(h->id) << text_of(h->title) << text_of(h->popup_text) << text_of(h->x);
    for (const auto& q : s._questionList->qustion_List) out << " question " << q->id << text_of(q->question);
    // A missing item list writes nothing. An item without pins writes -1, which stays distinct
    // from a pin list that is present but empty (0).
    if (s._navigation->_itemsList)
        for (const auto& item : s._navigation->_itemsList->items_List)
            out << " item " << text_of(item->name) << (item->pins ? static_cast<int>(item->pins->_pin.size()) : -1);
    return out.str();
}

// Feeds `bytes` to a tokenizer in the pieces `cuts` marks (offsets into the
// document, ascending): each call gets what the last one left plus the next
// piece, as the file reader's window does.
std::string read_in_pieces(std::string_view bytes, const std::vector<size_t>& cuts) {
    // The filler is given a pointer to this tree and the tokenizer is built on the filler, so the
    // three are declared in this order: destruction runs backwards, and each outlives what was
    // built on it.
    Export tree;
    story_xml::RecordFiller filler("export", &tree, story_xml::record_type<Export>(), 64u << 20);
    Tokenizer tokenizer(filler);
    size_t begin = 0;
    // Starting at More lets the loop run once even when `cuts` is empty. That single pass gets the
    // whole document, already marked as the last piece.
    Tokenizer::Status status = Tokenizer::Status::More;
    // One pass for each cut and one more for the rest of the document. A status other than More
    // ends the loop early, so later pieces are not offered after a failure.
    for (size_t i = 0; i <= cuts.size() && status == Tokenizer::Status::More; ++i) {
        const size_t end = i < cuts.size() ? cuts[i] : bytes.size();
        if (end < begin) continue;  // the last call kept more than this piece adds
        size_t consumed = 0;
        // The window starts at the first byte not yet consumed, and the flag is true only for the
        // piece that reaches the end of the document. With 10 bytes and a cut at 4, the first call
        // sees bytes 0 to 3. If it consumes 3, the second sees bytes 3 to 9 with the flag set.
        status = tokenizer.run(bytes.substr(begin, end - begin), i == cuts.size(), consumed);
        EXPECT_LE(consumed, end - begin);
        // Advancing by what was consumed, not to `end`, is what offers an unfinished token again
        // together with the bytes that follow it.
        begin += consumed;
    }
    // The error is looked at before completeness, so a failed read reports its reason and not just
    // "incomplete". The line is part of the result, so a split that shifts the line count fails
    // the comparison even when the reason agrees.
    if (filler.error()) return filler.error()->reason + " (line " + std::to_string(tokenizer.stop_line()) + ")";
    // This stands before digest() because digest() follows the tree's records without checking
    // them.
    if (!filler.complete()) return "incomplete";
    return digest(tree);
}

// A document with every kind of token: declaration, comments and PIs inside
// and outside the root, CDATA, every reference form, CR-LF and lone CR line
// ends, attributes of both quotes, namespaces and multi-byte characters.
std::string every_token_document() {
    // The base is the shared full story. The additions are placed by searching for its closing
    // tags, so that text must contain both </story> and </export>.
    std::string document(story_test::kFullStoryXml);
    // Last in the story, so that this title is the one read.
    document.insert(document.rfind("</story>"),
                    "<?pi data?><title a='1' b=\"&quot;&#x3E;\" xmlns:p=\"urn:p\" p:c=\"2\">Caf\xC3\xA9 &amp; &#233;&#x1F600;"
                    "\r\n<![CDATA[<raw>\r]]>\rend ]] > \xF0\x9F\x98\x80<!-- inner --></title>"
                    "<p:title xmlns:p=\"urn:p\">namespaced</p:title>");
    // The 9 is the length of "</export>": the closing tag is replaced by a comment holding a
    // three-byte character, the tag itself, and then a processing instruction after the root.
    document.replace(document.rfind("</export>"), 9, "<!-- tail \xE2\x80\x94 -->\r\n</export>\r\n<?after it?>\n");
    return document;
}

TEST(XmlTokenizer, ASplitAnywhereReadsLikeTheWholeDocument) {
    const std::string good = every_token_document();
    std::string bad = good;
    // The added scene is sound up to its end tag, where the x after the blank stands in place of
    // the '>'. This gives a document that fails deep inside, after many records have been filled.
    bad.insert(bad.find("</sceneList>"), "<scene><id>1</id></scene x>");  // late, so most splits come before it
    // Faults whose reason must not depend on where the bytes were cut.
    const std::string faults[] = {
        "<export a=\"&\xE4\"/>",            // a reference cut short by the value's end, not the data's
        "<export a=\"&#x4\"/>",
        "<export><story><title>&am",        // by the document's end
        "<export><story><title>\xE2\x82",
        "<export><story><title>a]]",
        "<export><story><title>a\r",
        "<?xml version=\"1.0\"",
        "<export><story><title>&#\xE4;</title></story></export>",
    };
    for (const std::string& fault : faults) {
        // The uncut read is the reference. The tests here compare with it and not with a
        // written-out message, so they pin down that the outcome is the same, while the refusal
        // table further down pins down the wording.
        const std::string whole = read_in_pieces(fault, {});
        // Both ends are included on purpose. A cut at 0 makes the first call empty. A cut at the
        // full size hands over every byte before the end is announced, so the last call brings
        // only the end flag and whatever was kept back.
        for (size_t cut = 0; cut <= fault.size(); ++cut)
            ASSERT_EQ(read_in_pieces(fault, {cut}), whole) << fault << " split at " << cut;
    }
    // The document is read again for each of its offsets, so the time grows with the square of its
    // length. Keep that in mind before enlarging it.
    for (const std::string& document : {good, bad}) {
        const std::string whole = read_in_pieces(document, {});
        // Without this, two reads that both stop short would agree and the loop below would prove
        // nothing.
        ASSERT_NE(whole, "incomplete");
        for (size_t cut = 0; cut <= document.size(); ++cut)
            ASSERT_EQ(read_in_pieces(document, {cut}), whole) << "split at " << cut;
    }
    // Agreement between splits does not show that the text is right, so it is checked once here.
    // The CR-LF becomes one LF. The CR closing the CDATA section and the CR right after it are two
    // line ends, giving the two LFs after <raw>. The inner comment leaves nothing behind, and the
    // prefixed title that follows does not replace this one.
    const std::string whole = read_in_pieces(good, {});
    EXPECT_NE(whole.find("[Caf\xC3\xA9 & \xC3\xA9\xF0\x9F\x98\x80\n<raw>\n\nend ]] > \xF0\x9F\x98\x80]"), std::string::npos)
        << whole;
}

TEST(XmlTokenizer, ByteByByteReadsLikeTheWholeDocument) {
    const std::string document = every_token_document();
    std::vector<size_t> cuts;
    // Cuts from 1 to size - 1 make each piece one byte long, the last one carrying the end flag. A
    // token is therefore resumed many times over, where the single-split test resumes it at most
    // once.
    for (size_t cut = 1; cut < document.size(); ++cut) cuts.push_back(cut);
    EXPECT_EQ(read_in_pieces(document, cuts), read_in_pieces(document, {}));
}

// Documents whose story title the reader must read as given.
struct Accepted {
    // It becomes part of the test's name, so it must be unique in its table and use only
    // characters GoogleTest accepts there, hence the words run together.
    const char* name;
    // A string and not a character pointer, because some documents contain NUL bytes, which would
    // end a C string early.
    std::string xml;
    std::string title;
    // GoogleTest finds this by argument-dependent lookup. It prints the row's name in place of the
    // struct's contents, which can be long or unprintable.
    friend void PrintTo(const Accepted& value, std::ostream* out) { *out << value.name; }
};

// The fixture has no state. It only gives the test its parameter.
class AcceptedDocuments : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedDocuments, ReadTheTitle) {
    auto result = story_xml::read_story_bytes(GetParam().xml, "doc.xml");
    // An assertion that returns from the test on failure, since the next line dereferences the
    // result.
    ASSERT_TRUE(result.ok()) << result.error().describe();
    EXPECT_EQ((*result)->_story->title, GetParam().title);
}

// Takes whole markup, not text: it may hold several elements, so a row can put other elements
// named title before or around the one that counts.
std::string titled(std::string_view title_element) {
    return "<export><story>" + std::string(title_element) + "</story></export>";
}

// A tag of `count` attributes a0="", a1="", ..., then `extra`; with
// `prefixed`, each in a namespace of its own prefix (all one namespace).
std::string many_attributes(int count, std::string_view extra, bool prefixed = false) {
    std::string tag = "<export";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // With `prefixed`, i = 5 adds xmlns:p5="urn:one" p5:a5="". The local names differ, so
        // sharing one namespace is no clash, until `extra` brings a second a5 through another
        // prefix of urn:one.
        tag += prefixed ? " xmlns:p" + n + "=\"urn:one\" p" + n + ":a" + n + "=\"\"" : " a" + n + "=\"\"";
    }
    // `extra` lands inside the start tag, directly after a closing quote, so it must begin with a
    // blank or be empty.
    return tag + std::string(extra) + "><story><title>t</title></story></export>";
}

// Low byte first: '<' becomes 3C 00 00 00. No byte order mark is written, so the encoding has to
// be recognised from these patterns alone. The input must be ASCII for the widening to be right.
std::string ucs4_le(std::string_view ascii) {
    std::string out;
    for (char c : ascii) out += std::string(1, c) + std::string(3, '\0');
    return out;
}

// The mark FF FE comes first, then each character as its byte and a zero: '<' becomes 3C 00. This
// holds for ASCII input only.
std::string utf16_le_with_mark(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string(1, c) + '\0';
    return out;
}

// Literal line ends are normalised, but those written as references stay: &#13; gives a CR.
// Leading zeros do not count and the base matters: &#x000041; is A, while &#0066; is decimal and
// gives B. Rows with several titles use "no", "x" or "y" for those that must not be taken. Some
// literals are split in two because a hex escape takes in every hex digit that follows it: "\xBF"
// "AB" would otherwise be one escape.
const Accepted kAccepted[] = {
    {"LineEndsBecomeLf", titled("<title>a\r\nb\rc\n</title>"), "a\nb\nc\n"},
    {"LineEndsInCdataBecomeLf", titled("<title><![CDATA[a\r\nb\rc]]></title>"), "a\nb\nc"},
    {"ReferencedLineEndsStay", titled("<title>&#9;&#10;&#13;&#xD;</title>"), "\t\n\r\r"},
    {"LargestCharacterAndLeadingZeros", titled("<title>&#x10FFFF;&#x000041;&#0066;</title>"), "\xF4\x8F\xBF\xBF" "AB"},
    {"BracketsAndGreaterThanInText", titled("<title>a]b]]c>d]] >e</title>"), "a]b]]c>d]] >e"},
    {"AllowedControlsAndFormatCharacters", titled("<title>\x7F\xC2\x85\xE2\x80\xA8\xEF\xBF\xBD</title>"),
     "\x7F\xC2\x85\xE2\x80\xA8\xEF\xBF\xBD"},
    {"CommentsAndPisInsideTextDrop", titled("<title>a<!--x-->b<?p q?>c<!---->d</title>"), "abcd"},
    {"AttributesWithMarkupCharacters", titled("<title a=\"&gt;&lt;'\" b='\"&#60;' c=''>t</title>"), "t"},
    {"NonAsciiNamesAreOtherElements",
     titled("<t\xC3\xA9tle>x</t\xC3\xA9tle><title\xCC\x80>y</title\xCC\x80><title>z</title>"), "z"},
    {"DefaultNamespaceUndeclared", titled("<title xmlns=\"urn:a\">no</title><x xmlns=\"urn:a\"><title xmlns=\"\">no</title></x>"
                                          "<title xmlns=\"\">yes</title>"),
     "yes"},
    {"XmlPrefixIsNamespaced", titled("<xml:title>no</xml:title><title xml:lang=\"en\">yes</title>"), "yes"},
    {"PrefixDeclaredOnTheElementItself", titled("<p:title xmlns:p=\"urn:p\">no</p:title><title>yes</title>"), "yes"},
    {"BlanksInTagsAndEndTags", "<export ><story\n><title\ta = \"1\" >t</title ></story\r\n></export >", "t"},
    {"SingleQuotedDeclarationVersion11",
     "<?xml version='1.1' encoding='UTF-8' standalone='yes' ?>" + titled("<title>t</title>"), "t"},
    {"PiAndCommentsAroundTheRoot", "<?xml version=\"1.0\"?>\n<!-- a --><?style x?>\n" + titled("<title>t</title>") +
                                       "\n<!-- b --><?end?>\n",
     "t"},
    {"Utf8WithoutDeclarationOrMark", titled("<title>\xE6\x97\xA5\xE6\x9C\xAC</title>"), "\xE6\x97\xA5\xE6\x9C\xAC"},
    {"Ucs4WithoutMark", ucs4_le("<?xml version=\"1.0\" encoding=\"UCS-4\"?>" + titled("<title>t</title>")), "t"},
    {"Utf16MarkWithAUtf8Declaration",
     utf16_le_with_mark("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + titled("<title>t</title>")), "t"},
    {"ManyAttributesAndPrefixes", many_attributes(40, " b=\"\"", true), "t"},
    {"DeclaredUsAscii", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>" + titled("<title>t</title>"), "t"},
};

// The generator puts each row's own name in the test name in place of an index, so a failure or a
// filter names the case directly.
INSTANTIATE_TEST_SUITE_P(Edges, AcceptedDocuments, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

// Documents the reader must refuse as Malformed, with a fragment of the reason.
struct Refused {
    const char* name;
    std::string xml;
    // Searched for anywhere in the reason, so it should be long enough to tell this refusal from
    // others. An empty fragment would match any reason.
    const char* reason;
    friend void PrintTo(const Refused& value, std::ostream* out) { *out << value.name; }
};

class RefusedMarkup : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedMarkup, FailsWithItsReason) {
    auto result = story_xml::read_story_bytes(GetParam().xml, "doc.xml");
    ASSERT_FALSE(result.ok()) << GetParam().xml;
    // The kind is checked apart from the wording: a document over a size bound is TooLarge, and
    // such cases belong to the bounds test, not this table.
    EXPECT_EQ(result.error().kind, base::ErrorKind::Malformed) << result.error().describe();
    EXPECT_NE(result.error().reason.find(GetParam().reason), std::string::npos) << result.error().describe();
    // Searching backwards from position 0 can match only at position 0, so this is a test that the
    // reason starts with the name given to the reader.
    EXPECT_EQ(result.error().reason.rfind("doc.xml: ", 0), 0u) << result.error().describe();
}

// Takes the content of the title, where titled() takes the element. The view keeps its length, so
// a NUL inside the text reaches the document.
std::string in_title(std::string_view text) { return titled("<title>" + std::string(text) + "</title>"); }

// Each row is meant to hold the one fault it names, so that an earlier check does not answer first
// with another reason. Documents with NUL bytes are built with an explicit length, because a plain
// literal would stop at the first: "<export/>" is 9 characters, and the NUL after it makes 10. In
// "\x01" "b" the split keeps the b, itself a hex digit, out of the escape.
const Refused kRefused[] = {
    // Tags
    {"UnclosedElements", "<export><story>", "ends inside an element"},
    {"CutInsideATag", "<export><story", "ends inside markup"},
    {"MismatchedEndTag", "<export><story></storx></export>", "</story> expected"},
    {"EndTagLongerThanItsStart", "<export><story></storyx></export>", "</story> expected"},
    {"EndTagWithAttribute", "<export></export a=\"1\">", "'>' expected"},
    {"EndTagBeforeAnyStart", "</export>", "invalid element name"},
    {"BlankBeforeTheName", "<export>< story/></export>", "invalid element name"},
    {"NameStartingWithADigit", "<export><1a/></export>", "invalid element name"},
    {"SlashInsideATag", "<export/ >", "'/' not followed by '>'"},
    {"AttributeWithoutValue", "<export a/>", "without '='"},
    {"UnquotedAttribute", "<export a=1/>", "must be quoted"},
    {"AttributesNotSeparated", "<export a=\"1\"b=\"2\"/>", "separated by blanks"},
    {"UnclosedAttributeValue", "<export a=\"1/>", "ends inside markup"},
    {"RepeatedAttribute", "<export a=\"1\" a=\"2\"/>", "appears twice"},
    {"OneAttributeThroughTwoPrefixes", "<export xmlns:p=\"urn:u\" xmlns:q=\"urn:u\" p:a=\"1\" q:a=\"2\"/>", "appears twice"},
    {"RepeatedAmongManyAttributes", many_attributes(40, " a3=\"\""), "attribute a3 appears twice"},
    {"OneAttributeThroughTwoPrefixesAmongMany", many_attributes(40, " xmlns:q=\"urn:one\" q:a5=\"\"", true),
     "attribute a5 of namespace urn:one appears twice"},
    {"LessThanInAttribute", "<export a=\"<\"/>", "'<' in an attribute value"},
    {"UndefinedEntityInAttribute", "<export a=\"&nbsp;\"/>", "entity 'nbsp' is not defined"},
    {"BadCharacterReferenceInAttribute", "<export a=\"&#1;\"/>", "U+0001"},
    {"ControlInAttribute", "<export a=\"\x02\"/>", "U+0002"},
    {"MarkupDeclarationInContent", in_title("<!foo>"), "invalid markup"},
    // References
    {"LoneAmpersand", in_title("a & b"), "without a name"},
    {"ReferenceWithoutSemicolon", in_title("&amp b"), "without its ';'"},
    {"UndefinedEntity", in_title("&nbsp;"), "entity 'nbsp' is not defined"},
    {"EntityNamesAreCaseSensitive", in_title("&AMP;"), "entity 'AMP' is not defined"},
    {"ReferenceToNul", in_title("&#0;"), "U+0000"},
    {"ReferenceToAControl", in_title("&#x1F;"), "U+001F"},
    {"ReferenceToASurrogate", in_title("&#xD800;"), "U+D800"},
    {"ReferenceToNonCharacter", in_title("&#xFFFE;"), "U+FFFE"},
    {"ReferenceAboveUnicode", in_title("&#x110000;"), "out of range"},
    {"ReferenceOfTwentyDigits", in_title("&#99999999999999999999;"), "out of range"},
    {"ReferenceWithoutDigits", in_title("&#;"), "invalid character reference"},
    {"HexReferenceWithoutDigits", in_title("&#x;"), "invalid character reference"},
    {"UpperCaseHexMarker", in_title("&#X41;"), "invalid character reference"},
    {"SignedReference", in_title("&#-65;"), "invalid character reference"},
    // Characters
    {"ControlInText", in_title("a\x01" "b"), "U+0001"},
    {"NulInText", in_title(std::string("a\0b", 3)), "U+0000"},
    {"OverlongUtf8", in_title("\xC0\xAF"), "not valid UTF-8"},
    {"LoneContinuationByte", in_title("a\x80"), "not valid UTF-8"},
    {"Utf8CutAtTheEnd", "<export>\xC3", "not valid UTF-8"},
    {"EncodedSurrogate", in_title("\xED\xA0\x80"), "not valid UTF-8"},
    {"EncodedAboveUnicode", in_title("\xF4\x90\x80\x80"), "not valid UTF-8"},
    {"EncodedNonCharacter", in_title("\xEF\xBF\xBF"), "U+FFFF"},
    {"CdataEndInText", in_title("a]]>b"), "\"]]>\" in text"},
    {"NulAfterTheRoot", std::string("<export/>\0", 10), "content after the root element"},
    // Comments, CDATA, processing instructions, the declaration
    {"UnterminatedComment", "<export><!-- x</export>", "ends inside markup"},
    {"DoubleHyphenInComment", "<export><!-- a -- b --></export>", "\"--\" inside a comment"},
    {"CommentEndingInThreeHyphens", "<export><!-- a ---></export>", "\"--\" inside a comment"},
    {"ControlInComment", "<export><!-- \x03 --></export>", "U+0003"},
    {"UnterminatedCdata", "<export><![CDATA[x</export>", "ends inside markup"},
    {"CdataOutsideTheRoot", "<![CDATA[x]]><export/>", "invalid markup before the root element"},
    {"LowerCaseCdata", in_title("<![cdata[x]]>"), "invalid markup"},
    {"UnterminatedPi", "<export><?pi x</export>", "ends inside markup"},
    {"PiWithoutBlankAfterTarget", "<export><?pi-x?><?a>b?></export>", "a blank must follow"},
    {"PiNamedXmlInside", "<export><?xml version=\"1.0\"?></export>", "only allowed at the start"},
    {"PiWithReservedTarget", "<?XML x?><export/>", "reserved processing instruction target"},
    {"PiTargetWithColon", "<export><?a:b x?></export>", "colons are not allowed"},
    {"DeclarationAfterABlank", " <?xml version=\"1.0\"?><export/>", "only allowed at the start"},
    {"DeclarationAfterAComment", "<!-- c --><?xml version=\"1.0\"?><export/>", "only allowed at the start"},
    {"DeclarationWithoutVersion", "<?xml encoding=\"UTF-8\"?><export/>", "must start with its version"},
    {"UnsupportedVersion", "<?xml version=\"2.0\"?><export/>", "unsupported XML version"},
    {"BadStandalone", "<?xml version=\"1.0\" standalone=\"maybe\"?><export/>", "standalone"},
    {"PseudoAttributesWithoutBlank", "<?xml version=\"1.0\"encoding=\"UTF-8\"?><export/>", "in the XML declaration"},
    {"UnfinishedDeclaration", "<?xml version=\"1.0\"", "unfinished XML declaration"},
    // The document's shape
    {"TextBeforeTheRoot", "x<export/>", "text before the root element"},
    {"TextAfterTheRoot", "<export/>x", "content after the root element"},
    {"SecondRoot", "<export/><export/>", "content after the root element"},
    {"OnlyAComment", "<!-- c -->", "no root element"},
    {"OnlyBlanks", " \n\t", "no root element"},
    // Names and namespaces
    {"TwoColons", "<export><a:b:c xmlns:a=\"urn:a\"/></export>", "not a qualified name"},
    {"ColonAtTheEnd", "<export><a: xmlns:a=\"urn:a\"/></export>", "not a qualified name"},
    {"ColonAtTheStart", "<export><:a/></export>", "not a qualified name"},
    {"LocalPartStartingWithAHyphen", "<export xmlns:a=\"urn:a\" a:-b=\"1\"/>", "not a qualified name"},
    {"UndeclaredAttributePrefix", "<export p:a=\"1\"/>", "prefix p of attribute p:a is not declared"},
    {"PrefixOutOfScope", "<export><a xmlns:p=\"urn:p\"/><p:b/></export>", "prefix p of <p:b> is not declared"},
    {"EmptyPrefixedNamespace", "<export xmlns:p=\"\"/>", "binds an empty namespace"},
    {"BindingTheXmlnsPrefix", "<export xmlns:xmlns=\"urn:u\"/>", "xmlns prefix cannot be bound"},
    {"XmlPrefixToAnotherNamespace", "<export xmlns:xml=\"urn:u\"/>", "xml prefix is bound to another namespace"},
    {"InvalidNamespaceName", "<export xmlns:a=\"ur&quot;n\"/>", "not a valid URI"},
    // Encodings
    {"DeclaredUtf16ButEightBit", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><export/>", "declared UTF-16 but"},
    {"Utf16MarkButDeclaredLatin1", std::string("\xFF\xFE<\0?\0x\0m\0l\0 \0v\0e\0r\0s\0i\0o\0n\0=\0\"\0" "1\0.\0" "0\0\"\0 \0"
                                               "e\0n\0c\0o\0d\0i\0n\0g\0=\0\"\0l\0" "a\0t\0i\0n\0" "1\0\"\0?\0>\0<\0e\0/\0>\0", 84),
     "declared latin1 but"},
    {"Utf16WithAnUnpairedSurrogate", std::string("\xFF\xFE<\0e\0>\0\x00\xD8<\0/\0e\0>\0", 18), "not valid UTF-16LE"},
    {"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"x-unknown\"?><export/>", "unsupported encoding x-unknown"},
    {"InvalidEncodingName", "<?xml version=\"1.0\" encoding=\"../../x\"?><export/>", "invalid encoding name"},
    {"BytesNotInTheDeclaredEncoding", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + in_title("\x81"),
     "not valid windows-1252"},
    {"HighBytesInUsAscii", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>" + in_title("\xC3\xA9"), "not valid US-ASCII"},
    {"Ebcdic", "\x4C\x6F\xA7\x94\x93", "unsupported encoding"},
};

INSTANTIATE_TEST_SUITE_P(Markup, RefusedMarkup, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// Attributes and namespace declarations cost memory beyond their bytes:
// past their bounds a document is refused as too large, not read.
TEST(XmlTokenizer, TagsOfTooManyAttributesOrDeclarationsAreRefused) {
    // Four nested elements of 300 declarations each: 1,200 in scope in the fourth.
    std::string nested_declarations = "<export>";
    // The elements are left open, so their declarations stay in scope together: 900 after three
    // tags, and past 1,024 within the fourth. No single tag is over the bound. The refusal must
    // also come before the end of the data, which would otherwise be reported as an unclosed
    // element.
    for (int element = 0; element < 4; ++element) {
        nested_declarations += "<a";
        // Numbering runs on from element to element, p0 to p1199, so no declaration hides one from
        // an outer element and all of them are distinct prefixes.
        for (int i = 0; i < 300; ++i) nested_declarations += " xmlns:p" + std::to_string(element * 300 + i) + "=\"urn:x\"";
        nested_declarations += ">";
    }
    struct Case {
        std::string xml;
        base::ErrorKind kind;
        // Empty means that the document must be read, in which case `kind` is not looked at.
        const char* reason;
    };
    // The first two rows stand on either side of the bound, 1,024 and 1,025. In the third, 1,100
    // declarations and as many prefixed attributes share one tag, and the reason expected is the
    // one about attributes.
    const Case cases[] = {
        {many_attributes(1024, ""), base::ErrorKind::Malformed, ""},  // at the bound: read
        {many_attributes(1025, ""), base::ErrorKind::TooLarge, "more than 1024 attributes"},
        {many_attributes(1100, "", true), base::ErrorKind::TooLarge, "more than 1024 attributes"},
        {nested_declarations, base::ErrorKind::TooLarge, "more than 1024 namespace declarations"},
    };
    for (const Case& c : cases) {
        auto result = story_xml::read_story_bytes(c.xml, "doc.xml");
        // This case has to leave the loop body early: a successful result has no error to compare.
        if (c.reason[0] == '\0') {
            EXPECT_TRUE(result.ok()) << result.error().describe();
            continue;
        }
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, c.kind) << result.error().describe();
        EXPECT_NE(result.error().reason.find(c.reason), std::string::npos) << result.error().describe();
    }
}

// Errors carry the line of the fault, counted over every earlier chunk of a
// file the reader took in pieces, whichever line ends the file uses.
TEST(XmlTokenizer, ErrorLinesCountEveryEarlierLine) {
    // A CR-LF counted as two lines would nearly double the number, and a lone CR not counted would
    // leave it at 1, so each of the three forms can fail in its own way.
    for (const std::string line_end : {"\n", "\r\n", "\r"}) {
        std::string xml = "<export><story><sceneList>" + line_end;
        for (int i = 0; i < 20000; ++i)
            xml += "<scene><id>" + std::to_string(i) + "</id><title>t</title></scene>" + line_end;
        const std::string fault_line = "(line " + std::to_string(20000 + 2) + ")";
        xml += "<scene><title>a &bad; b</title></scene>" + line_end + "</sceneList></story></export>";
        // The same text is read twice, first from memory and then through a file, and both must
        // name the same line.
        auto result = story_xml::read_story_bytes(xml, "doc.xml");
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.error().reason.find(fault_line), std::string::npos) << result.error().reason;
        test_support::TempFolder folder;
        auto from_file = Export::Load_Xml(story_test::write_file(folder, "Story.xml", xml));
        ASSERT_FALSE(from_file.ok());
        EXPECT_NE(from_file.error().reason.find(fault_line), std::string::npos) << from_file.error().reason;
    }
}

// One comment or text larger than the reader's window grows the window or
// passes in pieces; either way the document reads whole.
TEST(XmlTokenizer, TokensLargerThanTheFileWindowRead) {
    // 1,048,576 bytes. The same run is used as comment, attribute value, processing instruction
    // data and CDATA section, so each of these forms is met at this size.
    const std::string big(1 << 20, 'c');
    std::string popup;
    // Each repetition is 14 bytes in the file and 7 once read: two references become < and >, and
    // the CR-LF becomes one LF. Over 840,000 bytes this puts references, two-byte characters and
    // line ends at many different offsets.
    for (int i = 0; i < 60000; ++i) popup += "&lt;p&gt;x\xC3\xA9\r\n";
    const std::string xml = "<export><!--" + big + "--><story a=\"" + big + "\"><title>" + popup + "</title><?pi " + big +
                            "?><description><![CDATA[" + big + "]]></description></story></export>";
    test_support::TempFolder folder;
    auto tree = Export::Load_Xml(story_test::write_file(folder, "Story.xml", xml));
    ASSERT_TRUE(tree.ok()) << tree.error().describe();
    std::string expected;
    for (int i = 0; i < 60000; ++i) expected += "<p>x\xC3\xA9\n";
    // The whole text is compared, so a piece lost, doubled or joined wrongly at a boundary shows
    // up, as does a CR-LF parted between two pieces and read as two line ends.
    EXPECT_EQ((*tree)->_story->title, expected);
    EXPECT_EQ((*tree)->_story->description, big);
}

// A file in another encoding than UTF-8 is read whole, however many of the
// reader's windows it spans, and converted before it is read.
TEST(XmlTokenizer, LargeDocumentsInOtherEncodingsReadWhole) {
    // The same words in two encodings: the accented letter is the single byte E9 here and C3 A9
    // below, so 1,000,000 bytes must come out as 1,200,000.
    std::string latin1_title;
    for (int i = 0; i < 200000; ++i) latin1_title += "Caf\xE9 ";
    std::string utf8_title;
    for (int i = 0; i < 200000; ++i) utf8_title += "Caf\xC3\xA9 ";
    std::string utf16;
    for (char c : "\xFF\xFE" + titled("<title>" + latin1_title + "</title>")) {
        // The first two bytes are the mark FF FE. Widening them like the rest would give FF 00 FE
        // 00, which is no longer a mark.
        if (utf16.size() < 2) {  // the mark stands as it is
            utf16 += c;
            continue;
        }
        utf16 += c;
        utf16 += '\0';  // Latin-1 is the first 256 code points of UTF-16
    }
    // The first document states its encoding in the declaration. The second has no declaration and
    // is known by its mark alone. The letter has the value E9 in both, so one expected title
    // serves for the two.
    const std::string documents[] = {
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + titled("<title>" + latin1_title + "</title>"),
        utf16,
    };
    test_support::TempFolder folder;
    // Both documents go to the same file name, so each is read and checked before the next is
    // written.
    for (const std::string& document : documents) {
        auto tree = Export::Load_Xml(story_test::write_file(folder, "Story.xml", document));
        ASSERT_TRUE(tree.ok()) << tree.error().describe();
        EXPECT_EQ((*tree)->_story->title, utf8_title);
    }
}

}  // namespace
