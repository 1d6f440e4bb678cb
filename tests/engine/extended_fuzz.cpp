// Fuzzing the extended-read request decoder: the input is one request in
// either header form, in a heap block of exactly its length, decoded, bound
// to a 32-byte table and run over a record.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/extendedRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace hvn::engine;
    if (size < 1)
        return 0;
    const bool localForm = data[0] & 1;
    const bool preparing = data[0] & 2;
    std::vector<std::uint8_t> in(data + 1, data + size);
    std::uint8_t* p = in.empty() ? nullptr : new std::uint8_t[in.size()];
    if (p)
        std::memcpy(p, in.data(), in.size());
    extended::ReadRequest req;
    if (extended::decode(p, in.size(), localForm, req, preparing) == 0) {
        FileSpec spec;
        spec.recordLength = 32;
        if (extended::bindTerms(req, spec) == 0) {
            std::vector<unsigned char> record(spec.recordLength, 0x41);
            (void)extended::matches(req, record.data(), 0);
            std::string row;
            extended::rowData(req, spec, record.data(), record.size(), row);
        }
    }
    delete[] p;
    return 0;
}
