// A program that ends with managers in the pool and two still borrowed at
// its return: three reserved on the schema file given as its argument, one
// borrowed by a static holder with a table open (given back as statics end)
// and one by a holder that is never destroyed.

#include "db/protocol/qorp/client/dbManagerPool.h"
#include "db/protocol/qorp/client/table.h"

#include <cstdio>

using namespace hvn::db::protocol::qorp;
using namespace hvn::db::protocol::qorp::client;

pooledDbManager* g_kept = nullptr;

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    connectParams p(argv[1]);
    p.setMode(QV_OPEN_NORMAL);
    pooledDbManager::reserve(3, &p);
    static pooledDbManager held(&p);
    if (!held.table("users"))
        return 3;
    g_kept = new pooledDbManager(&p);
    if (pooledDbManager::usingCount() != 2)
        return 4;
    std::puts("ending");
    return 0;
}
