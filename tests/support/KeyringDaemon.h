#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <memory>

// Calls straight to the keyring daemon of a private session (tests/support/with-keyring.sh), as
// the desktop's own tools would make them: for the tests that change the keyring behind the
// program's back. A test that uses them links the GLib D-Bus client (PkgConfig::LIBSECRET).
namespace keyringdaemon {

struct VariantDeleter
{
    void operator()(GVariant *variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

// A call to the keyring daemon; fails the test on an error. The connection is kept for the whole
// run: a session opened on it ends with it.
inline Variant call(const char *path, const char *interface, const char *method, GVariant *args)
{
    GError *error = nullptr;
    static GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        ADD_FAILURE() << "no session bus";
        if (error)
            g_error_free(error);
        return nullptr;
    }
    Variant reply(g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, interface, method, args, nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
    if (!reply) {
        ADD_FAILURE() << method << " failed: " << error->message;
        g_error_free(error);
    }
    return reply;
}

// Makes a keyring with an empty password outside the program (as the desktop's own tool would)
// and names it the default one.
inline void createDefaultKeyring()
{
    const Variant session(call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
        g_variant_new("(sv)", "plain", g_variant_new_string(""))));
    ASSERT_TRUE(session);
    const char *sessionPath = nullptr;
    GVariant *output = nullptr;
    g_variant_get(session.get(), "(v&o)", &output, &sessionPath);
    g_variant_unref(output);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label", g_variant_new_string("Login"));
    GVariant *secret = g_variant_new("(o@ay@ays)", sessionPath, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1), "text/plain");
    const Variant made(call("/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
        "CreateWithMasterPassword", g_variant_new("(a{sv}@(oayays))", &properties, secret)));
    ASSERT_TRUE(made);
    const char *collection = nullptr;
    g_variant_get(made.get(), "(&o)", &collection);
    ASSERT_TRUE(call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SetAlias",
        g_variant_new("(so)", "default", collection)));
    call(sessionPath, "org.freedesktop.Secret.Session", "Close", nullptr);
}

} // namespace keyringdaemon
