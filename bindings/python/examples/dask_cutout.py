"""Cuts every photo of a folder on a Dask cluster and writes each one's mask
(and, with --cutout, its cut-out): the batch of batch_cutout.py, the same
code, past one machine.

With --scheduler the photos go to that cluster's workers; without it, to a
cluster of --local-workers processes started here. Each Dask worker process
holds one picture at a time, so start workers with one thread each
(`dask worker ADDRESS --nworkers N --nthreads 1`); Dask gives each worker's
libraries one thread (its default OMP_NUM_THREADS=1). The workers need the
zorvse module installed and must see the photo and output folders at the
same paths as this program (a shared file system). Photos whose outputs
exist are skipped; the exit status is 1 when any photo failed (see
summary.tsv), 2 for a bad command line or box table."""
import contextlib
import sys

import batch_run
import cutout_jobs


def main():
    parser = batch_run.make_parser(__doc__.splitlines()[0])
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="a running cluster's scheduler, e.g. tcp://10.0.0.5:8786")
    where.add_argument("--local-workers", type=int, default=2, metavar="N",
                       help="without --scheduler: worker processes of a cluster on this machine "
                            "(default %(default)s)")
    args = parser.parse_args()
    if args.scheduler is None and args.local_workers < 1:
        parser.error(f"--local-workers must be at least 1, not {args.local_workers}")
    try:
        from distributed import Client, LocalCluster
    except ImportError:
        parser.error("Dask's distributed scheduler is missing (Debian: python3-distributed)")

    plan = batch_run.Plan(args, parser)  # a bad folder or table stops here, before any cluster
    with contextlib.ExitStack() as stack:
        if args.scheduler is None:
            cluster = stack.enter_context(LocalCluster(
                n_workers=args.local_workers, threads_per_worker=1, processes=True,
                host="127.0.0.1", dashboard_address=None))
            client = stack.enter_context(Client(cluster))
        else:
            client = stack.enter_context(Client(args.scheduler))
        # The workers import the job from this file, sent to each of them.
        client.upload_file(cutout_jobs.__file__)
        threads = sum(client.nthreads().values())
        where = f"{batch_run.counted(len(client.nthreads()), 'Dask worker')} ({client.scheduler.address})"
        return batch_run.run(args, plan, lambda: client.get_executor(pure=False),
                             2 * max(1, threads), where)


if __name__ == "__main__":
    sys.exit(main())
