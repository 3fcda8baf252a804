/*
 * Registers both MPRIS interfaces from one parsed introspection on each connection it serves, all
 * pointing at this Player, so every owned name answers from the same state. Properties are
 * computed on each Get from state and the position callback. Player methods go to steer_ and
 * return an empty reply. Signals built by changed or seeked go out on every entry of connections_,
 * and flush pushes them out. also_own opens a further session-bus connection, serves it, then
 * requests a name on it.
 */
#include "player.hpp"

#include <utility>

namespace sablo::fakes {

namespace {

constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr std::string_view kPlayerInterface = "org.mpris.MediaPlayer2.Player";

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <property name="Identity" type="s" access="read"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Play"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Next"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanControl" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
  </interface>
</node>)";

// An empty string array, used for both SupportedUriSchemes and SupportedMimeTypes.
GVariant* no_names() { return g_variant_new_strv(nullptr, 0); }

}  // namespace

Player::Player(GDBusConnection* bus, std::string identity, std::function<gint64()> position,
               std::function<void(std::string_view)> steer)
    : identity_(std::move(identity)),
      position_(std::move(position)),
      steer_(std::move(steer)),
      node_(g_dbus_node_info_new_for_xml(kIntrospection, nullptr)) {
  // node_ is initialised before the body runs, which matters because serve walks its interfaces.
  serve(bus);
}

// Objects are unregistered and queued messages flushed on every connection, the shared one
// included. After that, also_ releases the extra connections.
Player::~Player() {
  for (const Connection& connection : connections_) {
    for (const guint object : connection.objects) g_dbus_connection_unregister_object(connection.bus, object);
    g_dbus_connection_flush_sync(connection.bus, nullptr, nullptr);
  }
}

void Player::serve(GDBusConnection* bus) {
  // There is no set_property handler, because every property is read-only.
  static const GDBusInterfaceVTable vtable = {call_method, get_property, nullptr, {}};
  Connection connection{bus, {}};
  // interfaces is a null-terminated array. Both interfaces are registered at the same path, and
  // each id is kept for unregistering.
  for (int i = 0; node_->interfaces[i]; ++i) {
    connection.objects.push_back(
        g_dbus_connection_register_object(bus, kPath, node_->interfaces[i], &vtable, this, nullptr, nullptr));
  }
  connections_.push_back(std::move(connection));
}

GVariant* Player::metadata() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  // The track id is always present. Other keys are left out when empty or, for length, when not
  // positive, so clearing the title removes xesam:title instead of sending an empty string.
  g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(state.track_id.c_str()));
  if (!state.title.empty())
    g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(state.title.c_str()));
  if (!state.artist.empty()) {
    // xesam:artist is a list, so the one artist becomes a one-element strv.
    const gchar* artists[] = {state.artist.c_str(), nullptr};
    g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
  }
  if (!state.art_url.empty())
    g_variant_builder_add(&builder, "{sv}", "mpris:artUrl", g_variant_new_string(state.art_url.c_str()));
  if (state.length_us > 0)
    g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(state.length_us));
  return g_variant_builder_end(&builder);
}

GVariant* Player::get_property(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* name,
                               GError** error, gpointer data) {
  const auto& self = *static_cast<const Player*>(data);
  const std::string_view property = name;
  // On org.mpris.MediaPlayer2, everything except Identity and the two lists is a boolean set to
  // false (CanQuit, CanRaise, HasTrackList).
  if (interface != kPlayerInterface) {
    if (property == "Identity") return g_variant_new_string(self.identity_.c_str());
    if (property == "SupportedUriSchemes" || property == "SupportedMimeTypes") return no_names();
    return g_variant_new_boolean(FALSE);
  }
  // With metadata_served or position_served off, these fall through to the error at the end, so
  // Get fails.
  if (property == "Metadata" && self.state.metadata_served) return self.metadata();
  if (property == "PlaybackStatus") return g_variant_new_string(self.state.status.c_str());
  if (property == "Position" && self.state.position_served) return g_variant_new_int64(self.position_());
  // Rate, MinimumRate and MaximumRate are all 1.0.
  if (property.ends_with("Rate")) return g_variant_new_double(1.0);
  if (property == "CanGoPrevious" || property == "CanSeek") return g_variant_new_boolean(FALSE);
  // CanGoPrevious and CanSeek are caught above, so the remaining Can properties are true.
  if (property.starts_with("Can")) return g_variant_new_boolean(TRUE);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED, "%s is not served", name);
  return nullptr;
}

void Player::call_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                         GDBusMethodInvocation* invocation, gpointer data) {
  // steer_ runs before the reply is queued, so any signal it emits is queued ahead of the method
  // return on that connection.
  static_cast<Player*>(data)->steer_(method);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void Player::emit(const char* interface, const char* member, GVariant* parameters) {
  // Sinking takes ownership of the floating value. Without it, the first
  // g_dbus_connection_emit_signal would sink and free it before the other connections use it; the
  // final unref releases it.
  g_variant_ref_sink(parameters);
  for (const Connection& connection : connections_)
    g_dbus_connection_emit_signal(connection.bus, nullptr, kPath, interface, member, parameters, nullptr);
  g_variant_unref(parameters);
}

void Player::changed(const char* property, GVariant* value) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  // The {sv} entry takes the floating value, so value needs no separate unref.
  g_variant_builder_add(&properties, "{sv}", property, value);
  // A null pointer for "as" gives an empty list of invalidated properties.
  emit("org.freedesktop.DBus.Properties", "PropertiesChanged",
       g_variant_new("(sa{sv}as)", kPlayerInterface.data(), &properties, nullptr));
}

void Player::metadata_changed() { changed("Metadata", metadata()); }

void Player::status_changed() { changed("PlaybackStatus", g_variant_new_string(state.status.c_str())); }

void Player::seeked() { emit(kPlayerInterface.data(), "Seeked", g_variant_new("(x)", position_())); }

bool Player::also_own(const std::string& name) {
  // The address is looked up anew, so the new connection is a separate client of the session bus
  // and not the shared singleton.
  base::GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  base::GObjectPtr<GDBusConnection> bus(
      address ? g_dbus_connection_new_for_address_sync(
                    address.get(),
                    static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                    nullptr, nullptr, nullptr)
              : nullptr);
  // If either lookup fails there is no connection, and the result is false.
  if (!bus) return false;
  // The objects are served before the name is requested, so they are already there when the name
  // appears.
  serve(bus.get());
  // These are RequestName's DO_NOT_QUEUE flag and PRIMARY_OWNER reply as the D-Bus specification
  // numbers them.
  constexpr guint32 kDoNotQueue = 4, kPrimaryOwner = 1;
  base::GVariantPtr reply(
      g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", name.c_str(), kDoNotQueue),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
  // The connection is kept even when the name is refused, because serve has already added it to
  // connections_ with objects registered on it.
  also_.push_back(std::move(bus));
  guint32 result = 0;
  // A failed call leaves result at 0, which is not the primary owner reply, so the result is
  // false.
  if (reply) g_variant_get(reply.get(), "(u)", &result);
  return result == kPrimaryOwner;
}

void Player::flush() {
  // The flush is synchronous, so on return the queued signals have been written out.
  for (const Connection& connection : connections_) g_dbus_connection_flush_sync(connection.bus, nullptr, nullptr);
}

}  // namespace sablo::fakes
