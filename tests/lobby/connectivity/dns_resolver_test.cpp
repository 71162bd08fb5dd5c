// DNS_Resolver::HostName2IP: the first address, only the host part of an
// address looked up, and a failure's text kept for the user.
#include <gtest/gtest.h>

#include "lobby/DNS_Resolver.h"
#include "platform/http/url.h"
#include "platform/net/fake_host_resolver.h"

namespace {

TEST(DNS_Resolver, GivesTheFirstAddressOfTheHostOnly) {
    platform::FakeHostResolver resolver;
    resolver.table["content.example.com"] = {"10.0.0.7", "10.0.0.8", "fd00::7"};
    resolver.table["v6.example.com"] = {"fd00::1", "10.0.0.1"};

    EXPECT_EQ(DNS_Resolver::HostName2IP("content.example.com", resolver).value_or("?"), "10.0.0.7");
    // Whole addresses as the story download holds them: scheme, port and path
    // are not part of the name.
    EXPECT_EQ(DNS_Resolver::HostName2IP("https://content.example.com:8443/sub/", resolver).value_or("?"), "10.0.0.7");
    EXPECT_EQ(DNS_Resolver::HostName2IP("http://content.example.com/", resolver).value_or("?"), "10.0.0.7");
    auto v6 = DNS_Resolver::HostName2IP("v6.example.com", resolver);
    ASSERT_TRUE(v6.ok());
    EXPECT_EQ(*v6, "fd00::1");
    EXPECT_EQ("http://" + platform::host_for_url(*v6) + ":8080/storage/", "http://[fd00::1]:8080/storage/");
    EXPECT_EQ(resolver.asked, (std::vector<std::string>{"content.example.com", "content.example.com",
                                                        "content.example.com", "v6.example.com"}));
}

TEST(DNS_Resolver, FailureCarriesATextToShow) {
    platform::FakeHostResolver resolver;
    auto missing = DNS_Resolver::HostName2IP("nowhere.example", resolver);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, base::ErrorKind::Network);
    EXPECT_NE(missing.error().reason.find("nowhere.example"), std::string::npos);
    EXPECT_FALSE(DNS_Resolver::HostName2IP("https://", resolver).ok());
}

TEST(DNS_Resolver, SystemLookUpOfLocalhostAndOfANameThatCannotExist) {
    auto local = DNS_Resolver::HostName2IP("localhost");
    ASSERT_TRUE(local.ok()) << local.error().describe();
    EXPECT_TRUE(*local == "127.0.0.1" || *local == "::1") << *local;
    EXPECT_EQ(DNS_Resolver::HostName2IP("127.0.0.1").value_or("?"), "127.0.0.1");
    // Fails on this machine without a query going out: a label above 63
    // characters cannot be encoded in one.
    EXPECT_FALSE(DNS_Resolver::HostName2IP(std::string(64, 'x') + ".invalid").ok());
}

}  // namespace
