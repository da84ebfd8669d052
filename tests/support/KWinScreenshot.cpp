#include "KWinScreenshot.h"

#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include <dbus/dbus.h>

namespace {

// A private connection to the bus, registered, and closed with the object.
class TBus {
public:
    explicit TBus(const std::string& address)
    {
        dbus_error_init(&error_);
        connection_ = dbus_connection_open_private(address.c_str(), &error_);
        if (connection_ == nullptr || !dbus_bus_register(connection_, &error_))
            Fail("cannot reach KWin's session bus");
    }
    ~TBus()
    {
        if (connection_ != nullptr) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
        dbus_error_free(&error_);
    }
    TBus(const TBus&) = delete;
    TBus& operator=(const TBus&) = delete;

    DBusMessage* Call(DBusMessage* message)
    {
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, message, 5000, &error_);
        dbus_message_unref(message);
        if (reply == nullptr)
            Fail("KWin's ScreenShot2 did not answer");
        return reply;
    }

private:
    [[noreturn]] void Fail(const std::string& what)
    {
        throw std::runtime_error(what + (dbus_error_is_set(&error_) ? std::string(": ") + error_.message : ""));
    }

    DBusError error_;
    DBusConnection* connection_ = nullptr;
};

// The reply's description of the picture: its size and its row length in bytes.
struct TPictureSize {
    unsigned Width = 0, Height = 0, Stride = 0;
};

TPictureSize ReadSize(DBusMessage* reply)
{
    TPictureSize size;
    DBusMessageIter top, entries;
    if (!dbus_message_iter_init(reply, &top) || dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_ARRAY)
        return size;
    dbus_message_iter_recurse(&top, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&entries)) {
        DBusMessageIter entry, value;
        const char* key = nullptr;
        dbus_message_iter_recurse(&entries, &entry);
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &value);
        if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_UINT32)
            continue;
        dbus_uint32_t number = 0;
        dbus_message_iter_get_basic(&value, &number);
        if (std::strcmp(key, "width") == 0)
            size.Width = number;
        else if (std::strcmp(key, "height") == 0)
            size.Height = number;
        else if (std::strcmp(key, "stride") == 0)
            size.Stride = number;
    }
    return size;
}

} // namespace

TBitmap KWinScreenshot(const std::string& busAddress, const TRect& area, bool native)
{
    TBus bus(busAddress);
    int pipe[2];
    if (::pipe(pipe) != 0)
        throw std::runtime_error("no pipe for KWin's screenshot");
    DBusMessage* call = dbus_message_new_method_call("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                                     "org.kde.KWin.ScreenShot2", "CaptureArea");
    DBusMessageIter arguments, options;
    dbus_message_iter_init_append(call, &arguments);
    const dbus_int32_t x = area.Left, y = area.Top;
    const dbus_uint32_t width = static_cast<dbus_uint32_t>(area.Width()), height = static_cast<dbus_uint32_t>(area.Height());
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &x);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &y);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &width);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &height);
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
    if (native) {
        DBusMessageIter entry, value;
        const char* key = "native-resolution";
        const dbus_bool_t yes = TRUE;
        dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &value);
        dbus_message_iter_append_basic(&value, DBUS_TYPE_BOOLEAN, &yes);
        dbus_message_iter_close_container(&entry, &value);
        dbus_message_iter_close_container(&options, &entry);
    }
    dbus_message_iter_close_container(&arguments, &options);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UNIX_FD, &pipe[1]);
    DBusMessage* reply = nullptr;
    try {
        reply = bus.Call(call);
    } catch (...) {
        close(pipe[0]);
        close(pipe[1]);
        throw;
    }
    close(pipe[1]);
    const TPictureSize size = ReadSize(reply);
    dbus_message_unref(reply);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size.Stride) * size.Height);
    std::size_t got = 0;
    for (ssize_t read; got < bytes.size() && (read = ::read(pipe[0], bytes.data() + got, bytes.size() - got)) > 0;)
        got += static_cast<std::size_t>(read);
    close(pipe[0]);
    if (size.Width == 0 || got < bytes.size())
        throw std::runtime_error("KWin's screenshot came short");
    // 32-bit pixels, 0xAARRGGBB words on a little-endian machine; the alpha byte is cleared.
    TBitmap bitmap(static_cast<int>(size.Width), static_cast<int>(size.Height));
    for (int row = 0; row < bitmap.Height(); ++row) {
        std::memcpy(bitmap.Row(row), bytes.data() + static_cast<std::size_t>(row) * size.Stride,
                    static_cast<std::size_t>(size.Width) * 4);
        for (int column = 0; column < bitmap.Width(); ++column)
            bitmap.Row(row)[column] &= 0xFFFFFF;
    }
    return bitmap;
}
