#include "fv3/utils.h"

namespace fv3
{

bool allWithin (const float* data, long n, float limit)
{
    // Accumulated without an early exit so that the loop vectorises: the whole state is scanned every block.
    int outside = 0;
    for (long i = 0; i < n; ++i)
        outside |= within (data[i], limit) ? 0 : 1;
    return outside == 0;
}

long sizeFor (float def, float factor)
{
    const float product = def * factor;
    const long size = static_cast<long> (product);
    return size <= 0 ? 1 : size;
}

bool isPrime (long n)
{
    if (n == 2)
        return true;
    if (n % 2 == 0)
        return false;
    // freeverb3 quirk: the divisor search stops below trunc(sqrt(n)) + 1, so 1 passes as prime.
    const long limit = static_cast<long> (std::sqrt (static_cast<double> (n))) + 1;
    for (long i = 3; i < limit; i += 2)
        if (n % i == 0)
            return false;
    return true;
}

long primeSizeFor (float def, float factor)
{
    long size = sizeFor (def, factor);
    while (!isPrime (size))
        ++size;
    return size;
}

float ratioToDb (float ratio)
{
    const float lnRatio = std::log (ratio);
    const float lnTen = std::log (10.0f);
    return static_cast<float> (20.0 * static_cast<double> (lnRatio) / static_cast<double> (lnTen));
}

} // namespace fv3
