// VM::load, apart from the rest of the VM because it reads the archive's
// configuration.
#include "VM.h"

#include "Config.h"
#include "System.h"

#include <new>
#include <string>

bool VM::load(Config* _config, Archive* _folder)
{
    if (_config == NULL) {
        System::assertFailed("vm/VM.cpp", __LINE__, "_config != NULL");
        return false;
    }
    if (_folder == NULL) {
        System::assertFailed("vm/VM.cpp", __LINE__, "_folder != NULL");
        return false;
    }
    std::string name;
    try {
        name = _config->getString("info", "driver", "");
        return loadDriver(name, _config, _folder);
    } catch (const std::bad_alloc&) {
        // Loading allocates as the archive asks (code, song data, chips):
        // what the process cannot hold fails the load like any damage.
        System::error("[VM]ドライバの初期化に失敗しました(%s)\n", name.c_str());
        return false;
    }
}
