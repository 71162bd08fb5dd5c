// The event file's text and the session id, without files or network.
#include <gtest/gtest.h>

#include <set>

#include "core/shell/Analytics_Data.h"
#include "core/shell/Session_Id.h"

namespace {

// Leaves the type at its default, which the expected texts below show as "VIRTUAL". The time is
// fixed so that whole strings can be compared.
Analytics_Data event(std::string action, std::vector<std::pair<std::string, std::string>> extra) {
    Analytics_Data e;
    e.occurred = "2024-01-02 03:04:05";
    e.action = std::move(action);
    e.additional_data = std::move(extra);
    return e;
}

TEST(AnalyticsJson, WritesCompactTextInMemberOrder) {
    Data data;
    // An empty list is still written as an array, which gives the append test below a valid text
    // to start from.
    EXPECT_EQ(analytics::data_json(data), R"({"data":[]})");
    data.data.push_back(event("OPEN_HOTSPOT", {{"ID", "42"}}));
    data.data.push_back(event("QUESTION_ANSWER", {{"ID", "7"}, {"ANSWER", "True"}}));
    EXPECT_EQ(analytics::data_json(data),
              R"({"data":[{"occurred":"2024-01-02 03:04:05","type":"VIRTUAL","action":"OPEN_HOTSPOT",)"
              R"("additional_data":{"ID":"42"}},{"occurred":"2024-01-02 03:04:05","type":"VIRTUAL",)"
              R"("action":"QUESTION_ANSWER","additional_data":{"ID":"7","ANSWER":"True"}}]})");
}

TEST(AnalyticsJson, KeepsInsertionOrderOfAdditionalData) {
    // An identifier that sorts after "ANSWER" must still come first.
    Data data;
    // The pairs sit in a vector, so their order is the caller's; a writer that went through a
    // sorted map would put "ANSWER" first.
    data.data.push_back(event("X", {{"ZED", "1"}, {"ANSWER", "True"}}));
    EXPECT_NE(analytics::data_json(data).find(R"({"ZED":"1","ANSWER":"True"})"), std::string::npos);
}

TEST(AnalyticsJson, EscapesAndReplacesInvalidUtf8InsteadOfThrowing) {
    Data data;
    // The literal is split before the d because a hex escape takes every hex digit that follows
    // it, and d is one.
    data.data.push_back(event("OPEN_HOTSPOT", {{"ID", "a\"b\\c\n\xff\xfe" "d"}}));
    const std::string text = analytics::data_json(data);
    // Each invalid byte becomes its own replacement character, EF BF BD in UTF-8, so two bad bytes
    // give two of them. The quote, backslash and newline are escaped instead and keep their
    // meaning.
    EXPECT_NE(text.find(R"("a\"b\\c\n)" "\xEF\xBF\xBD\xEF\xBF\xBD" R"(d")"), std::string::npos) << text;
    base::Result<Data> back = analytics::parse_data(text);
    ASSERT_TRUE(back.ok()) << back.error().describe();
    // Reading back gives the replacement characters and not the original bytes, so the round trip
    // is exact only for valid UTF-8.
    EXPECT_EQ(back->data[0].additional_data[0].second, "a\"b\\c\n\xEF\xBF\xBD\xEF\xBF\xBD" "d");
}

TEST(AnalyticsJson, ReadsBackWhatItWrote) {
    Data data;
    data.data.push_back(event("LOAD_SCENE", {{"GUID", "3"}}));
    data.data.push_back(event("QUESTION_ANSWER", {{"ID", "7"}, {"ANSWER", "True"}}));
    base::Result<Data> back = analytics::parse_data(analytics::data_json(data));
    ASSERT_TRUE(back.ok()) << back.error().describe();
    EXPECT_EQ(*back, data);
    // Spaced-out text of the same shape is read too.
    base::Result<Data> spaced = analytics::parse_data(
        "{ \"data\" : [ { \"action\" : \"A\", \"occurred\" : \"t\", \"additional_data\" : { \"ID\" : \"1\" } } ] }");
    ASSERT_TRUE(spaced.ok()) << spaced.error().describe();
    ASSERT_EQ(spaced->data.size(), 1u);
    EXPECT_EQ(spaced->data[0].action, "A");
    EXPECT_EQ(spaced->data[0].type, "");  // missing member: empty
}

TEST(AnalyticsJson, RefusesAnyOtherShape) {
    // Each of these holds something a rewrite would drop, or is not an event list.
    const char* cases[] = {
        "",
        "{\"data\":[",
        "[]",
        "{}",
        "{\"data\":{}}",
        "{\"data\":[],\"more\":1}",
        "{\"data\":[1]}",
        "{\"data\":[{\"action\":5}]}",
        "{\"data\":[{\"action\":\"A\",\"extra\":\"x\"}]}",
        "{\"data\":[{\"additional_data\":[]}]}",
        "{\"data\":[{\"additional_data\":{\"ID\":1}}]}",
        "{\"data\":[]} trailing",
        "{\"data\":[{\"action\":\"\xff\"}]}",
    };
    for (const char* text : cases) {
        base::Result<Data> result = analytics::parse_data(text);
        ASSERT_FALSE(result.ok()) << text;
        EXPECT_EQ(result.error().kind, base::ErrorKind::Malformed) << text;
    }
}

TEST(AnalyticsJson, AppendingMatchesAFullRewrite) {
    Data data;
    std::string text = analytics::data_json(data);
    for (int i = 0; i < 3; ++i) {
        Analytics_Data e = event("OPEN_HOTSPOT", {{"ID", std::to_string(i)}});
        // Appending edits the text without going through the full list. The first round adds to an
        // empty array, where no comma is needed, and the later ones add after an existing event;
        // both must match the full rewrite byte for byte.
        base::Result<std::string> appended = analytics::append_event_json(text, e);
        ASSERT_TRUE(appended.ok());
        data.data.push_back(e);
        EXPECT_EQ(*appended, analytics::data_json(data));
        text = *appended;
    }
    // Text that is not a complete event list is refused, so an event is never glued onto a damaged
    // or empty file.
    EXPECT_FALSE(analytics::append_event_json("{\"data\":[}", event("A", {})).ok());
    EXPECT_FALSE(analytics::append_event_json("", event("A", {})).ok());
}

TEST(AnalyticsTime, FormatsAsYearMonthDayTime) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 2024 is stored as 124 and January as 0.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    EXPECT_EQ(analytics::format_occurred(t), "2024-01-02 03:04:05");
    // Ten characters of date, a space and eight of time make 19; the value itself depends on the
    // clock and cannot be compared.
    EXPECT_EQ(analytics::now_occurred().size(), 19u);
}

TEST(SessionId, HasPrefixLengthAndAlphabet) {
    // The fixed seed makes the run repeatable, so the check below that all six lengths turn up
    // cannot fail by chance.
    std::mt19937_64 random(12345);
    std::set<size_t> lengths;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = analytics::make_session_id(random);
        ASSERT_EQ(id.substr(0, 3), "APP");
        // The three characters of the prefix count here, so 40 to 45 random ones follow it.
        ASSERT_GE(id.size(), 43u);
        ASSERT_LE(id.size(), 48u);
        for (char c : id.substr(3)) {
            ASSERT_NE(analytics::kSessionIdAlphabet.find(c), std::string_view::npos) << c;
            ASSERT_NE(c, 'i');
        }
        lengths.insert(id.size());
    }
    EXPECT_EQ(lengths, (std::set<size_t>{43, 44, 45, 46, 47, 48}));
    std::mt19937_64 a(7), b(7);
    // Equal seeds give equal ids, so all the randomness comes from the generator passed in; a test
    // can fix the id by choosing the seed.
    EXPECT_EQ(analytics::make_session_id(a), analytics::make_session_id(b));
}

}  // namespace
