#include "support/CharacterErrors.h"

#include <algorithm>
#include <vector>

namespace varkona::test {

std::size_t CharacterErrors(std::string_view sent, std::string_view received) {
    // row[j]: the fewest edits of the first i sent characters ending at
    // received[j - 1]; the match may start anywhere, so row 0 is all zero.
    std::vector<std::size_t> row(received.size() + 1, 0);
    for (std::size_t i = 1; i <= sent.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= received.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t substitute = diagonal + (sent[i - 1] == received[j - 1] ? 0 : 1);
            row[j] = std::min({substitute, above + 1, row[j - 1] + 1});
            diagonal = above;
        }
    }
    return *std::min_element(row.begin(), row.end());
}

double CharacterErrorRate(std::string_view sent, std::string_view received) {
    if (sent.empty()) {
        return 0.0;
    }
    return static_cast<double>(CharacterErrors(sent, received)) / static_cast<double>(sent.size());
}

}  // namespace varkona::test
