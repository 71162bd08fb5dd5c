/*
 * Stores, looks up and clears secrets through libsecret's blocking calls, and probes the session
 * bus to tell whether the secret service can be used. The object holds no state of its own: items
 * live in the service and are found by the shared schema plus a "name" attribute. Each operation
 * copies its views into strings first, because the C calls need terminated text, and hands a
 * reported GError to one helper that turns it into a base::Error.
 */
#include "platform/credentials/secret_service_credential_store.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

using base::ErrorKind;
using base::make_error;

// Static storage keeps the returned pointer valid after the call. The entry with a null name ends
// the attribute list.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "org.viewer360.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &kSchema;
}

// Takes ownership of the error, so the message is copied before the free and callers must not
// touch it afterwards. A null error yields `what` alone.
base::Error take_error(GError* error, std::string_view what) {
    std::string reason(what);
    if (error != nullptr) {
        reason += ": ";
        reason += error->message;
        g_error_free(error);
    }
    return make_error(ErrorKind::Io, reason);
}

constexpr const char* kServiceName = "org.freedesktop.secrets";

// Handles two reply shapes: a single boolean is the answer itself, while a list of strings is
// searched for kServiceName. A failed or timed-out call counts as false, its error discarded.
bool bus_call_true(GDBusConnection* bus, const char* method, GVariant* arguments, int timeout_ms) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, arguments, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, nullptr);
    if (reply == nullptr) return false;
    bool found = false;
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(b)"))) {
        // GVariant writes a gboolean, which is int-sized, so a C++ bool would be too small a
        // target.
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        found = owned;
    } else if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(as)"))) {
        GVariantIter* names = nullptr;
        const gchar* name = nullptr;
        g_variant_get(reply, "(as)", &names);
        // "&s" borrows each string from the reply, so none is freed here and the reply must
        // outlive the loop.
        while (g_variant_iter_loop(names, "&s", &name))
            if (std::string_view(name) == kServiceName) found = true;
        g_variant_iter_free(names);
    }
    g_variant_unref(reply);
    return found;
}

}  // namespace

bool SecretServiceCredentialStore::available(int timeout_ms) {
    // Without an address gio would try to start a bus of its own; a headless
    // machine has none and must not wait for one.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        if (error != nullptr) g_error_free(error);
        return false;
    }
    // The second question is asked only when nobody owns the name yet. With the default of 1000 ms
    // the two calls can therefore take about 2000 ms together.
    const bool offered = bus_call_true(bus, "NameHasOwner", g_variant_new("(s)", kServiceName), timeout_ms) ||
                         bus_call_true(bus, "ListActivatableNames", nullptr, timeout_ms);
    // The session connection is shared within the process; this drops only the reference obtained
    // above.
    g_object_unref(bus);
    return offered;
}

base::Status SecretServiceCredentialStore::store(std::string_view name, std::string_view secret) {
    const std::string name_text(name);
    const std::string secret_text(secret);
    const std::string label = "viewer360 " + name_text;
    GError* error = nullptr;
    // Storing under a name already present updates that item. The last null ends the attribute
    // list.
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret_text.c_str(), nullptr, &error, "name",
                                                       name_text.c_str(), nullptr);
    if (!stored) return take_error(error, "cannot store a secret in the secret service");
    return base::Status::success();
}

base::Result<std::optional<std::string>> SecretServiceCredentialStore::load(std::string_view name) const {
    const std::string name_text(name);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "name", name_text.c_str(), nullptr);
    // The error must be tested before the pointer, since a null secret is returned both on failure
    // and when nothing matches.
    if (error != nullptr) return take_error(error, "cannot read a secret from the secret service");
    if (secret == nullptr) return std::optional<std::string>();
    std::optional<std::string> found(secret);
    secret_password_free(secret);
    return found;
}

base::Status SecretServiceCredentialStore::erase(std::string_view name) {
    const std::string name_text(name);
    GError* error = nullptr;
    // The return value is also false when no item matched, so only the error decides and erasing
    // an absent name succeeds.
    secret_password_clear_sync(schema(), nullptr, &error, "name", name_text.c_str(), nullptr);
    if (error != nullptr) return take_error(error, "cannot remove a secret from the secret service");
    return base::Status::success();
}

base::Status SecretServiceCredentialStore::erase_all() {
    // No attribute given: every item of this app's schema matches.
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, nullptr);
    if (error != nullptr) return take_error(error, "cannot clear the secret service");
    return base::Status::success();
}

}  // namespace platform
