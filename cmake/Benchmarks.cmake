# Benchmarks print a realtime factor: seconds of audio processed per CPU second.
