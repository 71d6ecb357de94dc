"""Cuts every photo of a folder in parallel on this machine's cores and writes
each one's mask (and, with --cutout, its cut-out).

The library holds one picture per process, so the photos go to a pool of
worker processes (started afresh, not forked), each cutting one photo at a
time with --threads of the library's threads. Photos whose outputs exist are
skipped; the exit status is 1 when any photo failed (see summary.tsv), 2 for
a bad command line or box table."""
import concurrent.futures
import multiprocessing
import os
import sys

import batch_run
import cutout_jobs


def cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # not on Linux
        return os.cpu_count() or 1


def main():
    parser = batch_run.make_parser(__doc__.splitlines()[0])
    parser.add_argument("--workers", type=int, default=cores(),
                        help="worker processes, at most one per photo to cut "
                             "(default: the cores this process may run on, %(default)s)")
    parser.add_argument("--threads", type=int, default=None,
                        help="the library's threads in each worker (default: the cores shared out "
                             "between the workers, at least 1)")
    args = parser.parse_args()
    if args.workers < 1:
        parser.error(f"--workers must be at least 1, not {args.workers}")
    if args.threads is not None and args.threads < 1:
        parser.error(f"--threads must be at least 1, not {args.threads}")
    plan = batch_run.Plan(args, parser)
    workers = max(1, min(args.workers, len(plan.jobs)))  # no idle process for a few photos
    threads = args.threads if args.threads is not None else max(1, cores() // workers)

    def new_pool():
        return concurrent.futures.ProcessPoolExecutor(
            workers, mp_context=multiprocessing.get_context("spawn"),
            initializer=cutout_jobs.prepare_worker, initargs=(threads,))

    where = (f"{batch_run.counted(workers, 'worker process', 'worker processes')} "
             f"of {batch_run.counted(threads, 'thread')}")
    return batch_run.run(args, plan, new_pool, 2 * workers, where)


if __name__ == "__main__":
    sys.exit(main())
